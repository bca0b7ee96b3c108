// Names of saved downloads: only the last component, never over an existing file.
#include <gtest/gtest.h>

#include <set>

#include "download_names.hpp"

namespace domivel::desktop {
namespace {

TEST(SafeDownloadName, KeepsOnlyTheLastComponent) {
  // Pairs of suggested and expected names: directory parts split by "/" or "\" are dropped, and a
  // name left empty, "." or ".." becomes "telechargement".
  const std::pair<const char*, const char*> cases[] = {
      {"Recu_REC-2026-000042.txt", "Recu_REC-2026-000042.txt"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\Windows\\win.ini", "win.ini"},
      {"dossier/", "telechargement"},
      {"..", "telechargement"},
      {".", "telechargement"},
      {"", "telechargement"},
      {"Reçu été.txt", "Reçu été.txt"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(safe_download_name(suggested), expected) << suggested;
}

TEST(SafeDownloadName, DropsEmbeddedNulBytes) {
  // The explicit length 7 keeps the NUL inside the view instead of ending the string at it.
  EXPECT_EQ(safe_download_name(std::string_view("a\0b.txt", 7)), "ab.txt");
}

// taken acts as the file system: the existence check passed to unique_download_path only looks in
// this set, so nothing touches the disk.
class UniqueDownloadPath : public testing::Test {
 protected:
  std::set<std::filesystem::path> taken;
  std::filesystem::path folder{"/home/u/Téléchargements"};
  std::filesystem::path pick(std::string_view suggested) {
    return unique_download_path(folder, suggested, [this](const auto& p) { return taken.contains(p); });
  }
};

TEST_F(UniqueDownloadPath, UsesTheNameWhenFree) {
  EXPECT_EQ(pick("Recu_REC-1.txt"), folder / "Recu_REC-1.txt");
}

TEST_F(UniqueDownloadPath, NumbersBeforeTheExtension) {
  taken = {folder / "Recu.txt", folder / "Recu (1).txt"};
  // Both "Recu.txt" and "Recu (1).txt" exist, so the first free number is 2.
  EXPECT_EQ(pick("Recu.txt"), folder / "Recu (2).txt");
}

TEST_F(UniqueDownloadPath, SuccessiveDownloadsNeverCollide) {
  // Each chosen path is marked as taken, so the five picks are rapport.csv and then (1) to (4).
  for (int i = 0; i < 5; ++i) {
    const auto chosen = pick("rapport.csv");
    EXPECT_FALSE(taken.contains(chosen));
    taken.insert(chosen);
  }
  EXPECT_TRUE(taken.contains(folder / "rapport (4).csv"));
}

TEST_F(UniqueDownloadPath, ExtensionIsTheLastDotUnlessItOpensTheName) {
  taken = {folder / "archive.tar.gz", folder / ".profile", folder / "LISEZMOI"};
  // The name splits at its last dot: stem "archive.tar" and extension ".gz".
  EXPECT_EQ(pick("archive.tar.gz"), folder / "archive.tar (1).gz");
  // A dot that opens the name is not an extension, so the number goes at the end, as for a name
  // with no dot.
  EXPECT_EQ(pick(".profile"), folder / ".profile (1)");
  EXPECT_EQ(pick("LISEZMOI"), folder / "LISEZMOI (1)");
}

TEST_F(UniqueDownloadPath, StaysInTheFolderWhateverTheSuggestion) {
  taken = {folder / "x.txt"};
  // Only "x.txt" is kept from the suggestion; it is taken, so the number is added inside the
  // folder.
  EXPECT_EQ(pick("../../x.txt"), folder / "x (1).txt");
  EXPECT_EQ(pick("/tmp/y.txt").parent_path(), folder);
}

}  // namespace
}  // namespace domivel::desktop
