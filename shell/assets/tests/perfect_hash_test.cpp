// The perfect hash: every path is found, everything else misses, including paths that land in
// a slot another file occupies; malformed tables never read out of bounds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "domivel/assets/asset_table.hpp"
#include "embed.hpp"
#include "fixture_tables.hpp"

namespace {

using domivel::assets::AssetTable;
using domivel::assets::EmbeddedFile;
using domivel::assets::slot_of;
using domivel::embed::build_perfect_hash;

// Multiplying by i gives each path a distinct number. A different stem gives paths that are not in
// the table.
std::vector<std::string> asset_like_paths(std::size_t count, std::string_view stem) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) {
    paths.push_back("/assets/" + std::string{stem} + "-" + std::to_string(i * 7919) + ".js");
  }
  return paths;
}

TEST(PerfectHash, FindsEveryPathAndMissesOthersInOccupiedSlots) {
  // Sizes run from a one-entry table to thousands of paths. Files carry no data because only
  // lookup is tested here.
  for (const std::size_t count : {1u, 2u, 3u, 7u, 100u, 5000u}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> paths = asset_like_paths(count, "index");
    const auto tables = build_perfect_hash(paths);
    ASSERT_EQ(tables.slots.size(), count);

    std::vector<EmbeddedFile> files;
    for (const std::string& path : paths) files.push_back({path, 0, {}});
    const AssetTable table{files, tables.view()};
    for (const std::string& path : paths) {
      const EmbeddedFile* found = table.find(path);
      ASSERT_NE(found, nullptr) << path;
      EXPECT_EQ(found->path, path);
    }
    // n paths fill all n slots, so every unknown path lands in an occupied slot. find must reject
    // it by comparing the stored path.
    for (const std::string& unknown : asset_like_paths(count, "other")) {
      const auto slot = slot_of(tables.view(), unknown);
      ASSERT_TRUE(slot.has_value());
      ASSERT_LT(tables.slots[*slot], count);  // n paths fill all n slots
      EXPECT_EQ(table.find(unknown), nullptr) << unknown;
    }
    // The empty path, an extra suffix and a path without its leading "/" must all miss.
    EXPECT_EQ(table.find(""), nullptr);
    EXPECT_EQ(table.find(paths.front() + "x"), nullptr);
    EXPECT_EQ(table.find(std::string_view{paths.front()}.substr(1)), nullptr);
  }
}

TEST(PerfectHash, GeneratedTableFindsEachOfItsFiles) {
  const AssetTable& table = fixture_tables::site();
  ASSERT_EQ(table.files().size(), 10u);
  for (const EmbeddedFile& file : table.files()) {
    EXPECT_EQ(table.find(file.path), &file) << file.path;
    const auto bytes = table.read(file.path);
    ASSERT_TRUE(bytes.has_value()) << file.path;
    EXPECT_EQ(*bytes, fixture_tables::file_bytes(fixture_tables::kFixtures / "site" /
                                                 std::string{file.path.substr(1)}));
  }
  // Lookup is exact, so a change of case, a missing "/" or a trailing space each misses.
  EXPECT_EQ(table.find("/INDEX.HTML"), nullptr);
  EXPECT_EQ(table.find("index.html"), nullptr);
  EXPECT_EQ(table.find("/index.html "), nullptr);
}

TEST(PerfectHash, RefusesDuplicatePaths) {
  const std::vector<std::string> paths{"/a.js", "/b.js", "/a.js"};
  // "/a.js" appears twice, so the build must throw instead of producing a table.
  EXPECT_THROW(build_perfect_hash(paths), std::runtime_error);
}

// These are hand-built one-file tables. Displacement -5 points at slot 4 of a one-slot table. Slot
// 0 holding index 9 points past the only file. Empty displacements make slot_of return nullopt.
// The valid pair must still find "/a".
TEST(PerfectHash, MalformedTablesMissInsteadOfReadingOutOfBounds) {
  static constexpr EmbeddedFile files[] = {{"/a", 0, {}}};
  static constexpr std::int32_t far_slot[] = {-5};
  static constexpr std::int32_t direct[] = {-1};
  static constexpr std::uint32_t far_index[] = {9};
  static constexpr std::uint32_t first[] = {0};
  EXPECT_EQ((AssetTable{files, {far_slot, first}}.find("/a")), nullptr);
  EXPECT_EQ((AssetTable{files, {direct, far_index}}.find("/a")), nullptr);
  EXPECT_EQ((AssetTable{files, {{}, first}}.find("/a")), nullptr);
  EXPECT_NE((AssetTable{files, {direct, first}}.find("/a")), nullptr);
}

}  // namespace
