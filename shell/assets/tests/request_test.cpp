// Request targets to served files: fallbacks, query and fragment, percent-decoding, and the
// cases that must answer "not found".
#include <gtest/gtest.h>

#include "domivel/assets/request.hpp"
#include "fixture_tables.hpp"

namespace {

using domivel::assets::resolve_request;
using fixture_tables::kFixtures;

// One target and the file and type expected to answer it.
struct Served {
  const char* target;
  const char* path;  // the file that answers
  const char* content_type;
};

TEST(ResolveRequest, ServesTheExpectedFileWithItsType) {
  // With "/llms.txt//" only one slash is dropped, and "/llms.txt/" matches no candidate. "/assets"
  // is not a file. "/?next=%zz" is cut at "?" before decoding. "%2Fllms.txt" decodes to a path
  // that already starts with "/". "/%00" decodes to a NUL byte no file name holds. Each of these,
  // and every ".." target, falls back to the index.
  const Served cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index.html/", "/index.html", "text/html"},
      {"/reset-password", "/index.html", "text/html"},
      {"/assets/index-3f2a9c1b.js", "/assets/index-3f2a9c1b.js", "text/javascript"},
      {"/assets/index-7d41e0aa.css", "/assets/index-7d41e0aa.css", "text/css"},
      {"/favicon.svg", "/favicon.svg", "image/svg+xml"},
      {"/llms.txt", "/llms.txt", "text/plain"},
      {"/_redirects", "/_redirects", "text/plain"},
      {"/.htaccess", "/.htaccess", "text/plain"},
      {"/empty.txt", "/empty.txt", "text/plain"},
      // one trailing slash is dropped, not two
      {"/llms.txt/", "/llms.txt", "text/plain"},
      {"/llms.txt//", "/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},
      // path + ".html", then path + "/index.html"
      {"/about", "/about.html", "text/html"},
      {"/about/", "/about.html", "text/html"},
      {"/guide", "/guide/index.html", "text/html"},
      {"/guide/", "/guide/index.html", "text/html"},
      // query and fragment are not part of the path
      {"/index.html?x=1", "/index.html", "text/html"},
      {"/favicon.svg?v=2#top", "/favicon.svg", "image/svg+xml"},
      {"/favicon.svg#a?b", "/favicon.svg", "image/svg+xml"},
      {"/#/a", "/index.html", "text/html"},
      {"/?next=%zz", "/index.html", "text/html"},
      // percent-decoding, either case of hex digit
      {"/favicon%2Esvg", "/favicon.svg", "image/svg+xml"},
      {"/favicon%2esvg", "/favicon.svg", "image/svg+xml"},
      {"/%61bout", "/about.html", "text/html"},
      {"%2Fllms.txt", "/llms.txt", "text/plain"},
      {"llms.txt", "/llms.txt", "text/plain"},
      // no normalisation: ".." is just part of a name that is not in the table
      {"/assets/../favicon.svg", "/index.html", "text/html"},
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/..%2F..%2Fetc%2Fpasswd", "/index.html", "text/html"},
      {"//", "/index.html", "text/html"},
      {"/%00", "/index.html", "text/html"},
  };
  for (const Served& c : cases) {
    SCOPED_TRACE(c.target);
    const auto served = resolve_request(fixture_tables::site(), c.target);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->path, c.path);
    EXPECT_EQ(served->content_type, c.content_type);
    // c.path + 1 drops the leading "/". Otherwise operator/ would treat the path as absolute and
    // replace the fixture folder.
    EXPECT_EQ(served->body, fixture_tables::file_bytes(kFixtures / "site" / (c.path + 1)));
  }
}

TEST(ResolveRequest, MalformedEscapesAreNotFound) {
  // Each target has a '%' in its path part without two hex digits after it. In "/a%%41" the first
  // '%' is followed by "%4". Decoding fails, and resolve_file returns nullptr without trying the
  // index fallback.
  for (const char* target : {"/%zz", "/%", "/%2", "/favicon%2", "/%g0", "/%0g", "/a%%41"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(resolve_request(fixture_tables::site(), target).has_value());
  }
}

TEST(ResolveRequest, WithoutIndexUnknownPathsAreNotFound) {
  // This fixture has no "/index.html", so every route that would fall back to it is not found.
  // Direct paths and the ".html" fallback still answer.
  const auto& table = fixture_tables::no_index();
  for (const char* target : {"/", "", "/index.html", "/reset-password", "/assets/"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(resolve_request(table, target).has_value());
  }
  ASSERT_TRUE(resolve_request(table, "/page").has_value());
  EXPECT_EQ(resolve_request(table, "/page")->path, "/page.html");
  EXPECT_EQ(resolve_request(table, "/app.js")->content_type, "text/javascript");
}

TEST(ResolveRequest, EmptyTableFindsNothing) {
  // A default table has empty spans, so slot_of returns nullopt and no lookup reads an entry.
  const domivel::assets::AssetTable empty;
  EXPECT_FALSE(resolve_request(empty, "/").has_value());
  EXPECT_EQ(empty.find("/index.html"), nullptr);
}

// find succeeds on this one-file table, but its bytes are not valid Brotli of 10 bytes. read
// returns nullopt, and resolve_request reports not found instead of an empty body.
TEST(ResolveRequest, CorruptDataIsNotFound) {
  static constexpr unsigned char garbage[] = {0xff, 0x00, 0x12, 0x34};
  static constexpr domivel::assets::EmbeddedFile files[] = {{"/index.html", 10, garbage}};
  static constexpr std::int32_t displacements[] = {-1};
  static constexpr std::uint32_t slots[] = {0};
  const domivel::assets::AssetTable table{files, {displacements, slots}};
  ASSERT_NE(table.find("/index.html"), nullptr);
  EXPECT_FALSE(table.read("/index.html").has_value());
  EXPECT_FALSE(resolve_request(table, "/").has_value());
}

TEST(ResolveRequest, NamesNeedingEscapesSurviveTheGeneratedSource) {
  const auto& table = fixture_tables::odd_names();
  ASSERT_EQ(table.files().size(), 3u);
  EXPECT_EQ(table.read("/quote\"back\\slash?\?=.txt"), "quote");
  EXPECT_EQ(table.read("/line\nbreak */ end"), "line break");
  const auto served = resolve_request(table, "/caf%C3%A9%20ouvert.txt?x");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->path, "/caf\u00e9 ouvert.txt");
  EXPECT_EQ(served->body, "accent");
}

}  // namespace
