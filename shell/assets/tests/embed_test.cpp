// The build-time generator: what it reads, how it compresses, and how the program behaves on
// good and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "domivel/assets/asset_table.hpp"
#include "embed.hpp"
#include "fixture_tables.hpp"

namespace {

namespace fs = std::filesystem;
using fixture_tables::file_bytes;
using fixture_tables::kFixtures;

// A fresh folder for one test, removed afterwards.
class ScratchFolder {
 public:
  // The folder name joins the process id and the current test's name, so separate processes and
  // separate tests get different folders. remove_all first clears anything left by an earlier run
  // under the same name.
  ScratchFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("domivel-embed-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    // The error_code overload keeps the destructor from throwing when the folder cannot be
    // removed.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Copies are deleted so that two objects never remove the same folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunResult {
  // The raw value std::system returns; the tests only compare it with zero.
  int status;
  std::string out;
  std::string err;
};

// Runs domivel-embed; the arguments are test-made paths and names without quotes.
RunResult run_embed(const ScratchFolder& scratch, const std::vector<std::string>& args) {
  // The program path and each argument are wrapped in single quotes for the shell. An argument
  // holding a quote would end its quoting early, which is why the next line rejects one.
  std::string command = "'" DOMIVEL_EMBED_PROGRAM "'";
  for (const std::string& arg : args) {
    EXPECT_EQ(arg.find('\''), std::string::npos);
    command += " '" + arg + "'";
  }
  // Both streams are redirected into files in the scratch folder and read back once the command
  // has finished.
  const fs::path out = scratch.path() / "stdout";
  const fs::path err = scratch.path() / "stderr";
  command += " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  return {status, file_bytes(out), file_bytes(err)};
}

// Paths carry a leading "/" and are sorted bytewise. '.' sorts before '_', and '_' before
// lower-case letters, which puts "/.htaccess" first and "/_redirects" second.
TEST(CollectFiles, ReadsEveryFileIncludingDotfilesSortedByPath) {
  const auto files = domivel::embed::collect_files(kFixtures / "site");
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.path);
  const std::vector<std::string> expected{
      "/.htaccess",  "/_redirects", "/about.html", "/assets/index-3f2a9c1b.js",
      "/assets/index-7d41e0aa.css", "/empty.txt", "/favicon.svg", "/guide/index.html",
      "/index.html", "/llms.txt"};
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(files.front().bytes, file_bytes(kFixtures / "site/.htaccess"));
}

TEST(CollectFiles, RefusesAMissingFolder) {
  EXPECT_THROW(domivel::embed::collect_files(kFixtures / "no-such-folder"), std::runtime_error);
  // A path that exists but is a regular file must be refused like a missing one.
  EXPECT_THROW(domivel::embed::collect_files(kFixtures / "site/index.html"), std::runtime_error);
}

TEST(BrotliCompress, RoundTripsThroughTheDecoder) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "const élément" + std::to_string(i % 97) + " = 1;\n";
  // The cases are an empty input, one byte, and a long repetitive text with non-ASCII bytes. A
  // raw_size one too large fails because the decoded size differs; one too small fails because the
  // output does not fit. The smaller case is skipped for empty input, where size - 1 would wrap
  // around.
  for (const std::string& bytes : {std::string{}, std::string{"x"}, text}) {
    const auto compressed = domivel::embed::brotli_compress(bytes);
    const domivel::assets::EmbeddedFile file{"/f", bytes.size(), compressed};
    EXPECT_EQ(domivel::assets::decompress(file), bytes);
    // a wrong size is as bad as wrong bytes
    EXPECT_FALSE(domivel::assets::decompress({"/f", bytes.size() + 1, compressed}));
    if (!bytes.empty()) {
      EXPECT_FALSE(domivel::assets::decompress({"/f", bytes.size() - 1, compressed}));
    }
  }
  // The text repeats only 97 distinct lines, so it must shrink below a twentieth of its size.
  EXPECT_LT(domivel::embed::brotli_compress(text).size(), text.size() / 20);
}

TEST(QualifiedName, AcceptsOnlyCppNames) {
  EXPECT_TRUE(domivel::embed::is_qualified_name("domivel::assets::embedded_ui"));
  EXPECT_TRUE(domivel::embed::is_qualified_name("table_2"));
  // Rejected: empty names, leading, trailing or doubled "::", a leading digit, punctuation and
  // spaces.
  for (const char* bad : {"", "::x", "x::", "a::::b", "2x", "a-b", "x(); int y", "a b"}) {
    EXPECT_FALSE(domivel::embed::is_qualified_name(bad)) << bad;
  }
}

// Two runs over the same folder must write identical sources, so the generated output depends only
// on the input.
TEST(EmbedProgram, PrintsTheSizesAndWritesTheSameSourceEachTime) {
  ScratchFolder scratch;
  const fs::path first = scratch.path() / "first.cpp";
  const fs::path second = scratch.path() / "second.cpp";
  const std::string folder = (kFixtures / "site").string();
  const RunResult run = run_embed(scratch, {folder, first.string(), "ns::site"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run_embed(scratch, {folder, second.string(), "ns::site"}).status, 0);
  EXPECT_EQ(file_bytes(first), file_bytes(second));

  // The expected summary totals come from the fixture table compiled from the same folder.
  std::size_t raw = 0;
  std::size_t compressed = 0;
  for (const auto& file : fixture_tables::site().files()) {
    raw += file.raw_size;
    compressed += file.compressed.size();
  }
  EXPECT_EQ(run.out, "Embedded UI: 10 files, " + std::to_string(raw) + " bytes \u2192 " +
                         std::to_string(compressed) + " bytes Brotli\n");
  // The "ns" part of "ns::site" must open a namespace in the source.
  EXPECT_NE(file_bytes(first).find("namespace ns {"), std::string::npos);
}

// Each bad call must exit non-zero and name its problem on stderr. The "empty" folder holds only
// an empty subfolder, so it has no files.
TEST(EmbedProgram, RefusesBadInputWithoutWritingAnything) {
  ScratchFolder scratch;
  fs::create_directories(scratch.path() / "empty/sub");
  const std::string output = (scratch.path() / "table.cpp").string();
  const std::string site = (kFixtures / "site").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{(scratch.path() / "empty").string(), output, "ns::t"}, "holds no files"},
      {{(scratch.path() / "missing").string(), output, "ns::t"}, "is not a folder"},
      {{site, output, "ns::t; int x"}, "not a C++ function name"},
      {{site, (scratch.path() / "no-such-dir/table.cpp").string(), "ns::t"}, "cannot write"},
      {{site}, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult run = run_embed(scratch, c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Checked after every case, not once at the end, so a stray output file is traced to the case
    // that wrote it.
    EXPECT_FALSE(fs::exists(output));
  }
}

}  // namespace
