// The table compiled into the program holds exactly the page's build output, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "domivel/assets/embedded_ui.hpp"
#include "domivel/assets/request.hpp"

namespace {

namespace fs = std::filesystem;
using domivel::assets::embedded_ui;

// DOMIVEL_UI_DIST_DIR is a path the build defines for the page's build output.
const fs::path kDist = DOMIVEL_UI_DIST_DIR;

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both lists must match exactly, so a file missing from either side fails. Each file must then be
// found at its own table entry and read back identical to the copy on disk.
TEST(EmbeddedUi, HoldsEveryFileOfTheBuildOutputByteForByte) {
  std::vector<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(kDist)) {
    if (entry.is_regular_file()) {
      // generic_string uses "/" separators on every platform, matching the form of table paths.
      on_disk.push_back("/" + entry.path().lexically_relative(kDist).generic_string());
    }
  }
  std::ranges::sort(on_disk);
  std::vector<std::string> embedded;
  for (const auto& file : embedded_ui().files()) embedded.emplace_back(file.path);
  ASSERT_EQ(embedded, on_disk);

  for (const auto& file : embedded_ui().files()) {
    SCOPED_TRACE(file.path);
    // Comparing addresses rather than paths shows that find returns the table's own entry.
    EXPECT_EQ(embedded_ui().find(file.path), &file);
    const auto bytes = embedded_ui().read(file.path);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, file_bytes(kDist / std::string{file.path.substr(1)}));
  }
}

// Root, the index and an unknown route must all get the page shell as text/html.
TEST(EmbeddedUi, ServesThePageShellAndTheScriptWithTheirTypes) {
  for (const char* route : {"/", "/index.html", "/reset-password"}) {
    SCOPED_TRACE(route);
    const auto served = domivel::assets::resolve_request(embedded_ui(), route);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->path, "/index.html");
    EXPECT_EQ(served->content_type, "text/html");
  }
  std::size_t scripts = 0;
  for (const auto& file : embedded_ui().files()) {
    if (!file.path.ends_with(".js")) continue;
    ++scripts;
    EXPECT_EQ(domivel::assets::resolve_request(embedded_ui(), file.path)->content_type,
              "text/javascript");
  }
  // Requires at least one script, so the type check above cannot pass by finding none.
  EXPECT_GE(scripts, 1u);
}

}  // namespace
