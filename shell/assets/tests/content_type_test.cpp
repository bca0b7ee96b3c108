// Content types by file name.
#include <gtest/gtest.h>

#include "domivel/assets/request.hpp"

namespace {

// Each case pairs a path with the type content_type_for must return. The octet-stream group covers
// names with no known extension, including a trailing dot and an empty path.
TEST(ContentType, ByExtensionOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/INDEX.HTML", "text/html"},
      {"/assets/index-62cf081a.js", "text/javascript"},
      {"/assets/index-f5d705d3.css", "text/css"},
      {"/favicon.svg", "image/svg+xml"},
      {"/llms.txt", "text/plain"},
      {"/.htaccess", "text/plain"},
      {"/_redirects", "text/plain"},
      {"/icons/icon.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/fonts/inter.woff2", "font/woff2"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/assets/index.js.map", "application/json"},
      // a dot in a folder name says nothing about the file
      {"/v1.2/README", "application/octet-stream"},
      {"/archive.tar.zst", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    // Tags any failing expectation with its path, since one loop checks every case.
    SCOPED_TRACE(path);
    EXPECT_EQ(domivel::assets::content_type_for(path), type);
  }
}

}  // namespace
