/*
 * Exercises FileStore against a fresh temporary folder per test: bytes are first staged into a
 * .incoming folder, then published under a bucket and name, and a publish without the replace flag
 * refuses a name that already exists. The tests check that exactly one of several racing publishes
 * wins and that staged files disappear once they are published or abandoned, or when a new store
 * starts after a crash. They also check that reads and publishes refuse anything but a regular
 * file inside the store's folder. Each test builds its own store on folder_/storage, so nothing
 * carries over between tests.
 */
#include "storage/file_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace domivel::dataservice::storage {
namespace {

namespace fs = std::filesystem;

class FileStoreTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created folder's name only once
    // the call succeeds; when it fails, ASSERT_NE ends SetUp before folder_ is set.
    void SetUp() override {
        char pattern[] = "/tmp/domivel-file-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Counts the entries of the staging folder; the tests use zero to show that no temporary file
    // outlived a publish or a store. directory_iterator throws when .incoming is missing, so each
    // call here comes after a FileStore has been built on the same folder.
    std::size_t staged_files() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_ / "storage" / ".incoming")) ++count;
        return count;
    }

    fs::path folder_;
};

TEST_F(FileStoreTest, PublishesWholeFilesAndNeverReplacesUnlessAsked) {
    const FileStore store(folder_ / "storage");
    StagedFile first = store.stage("premier");
    EXPECT_EQ(store.publish(first, "uploads", "avatars/u-1.png", false), Publish::done);
    EXPECT_EQ(store.read("uploads", "avatars/u-1.png"), "premier");

    StagedFile second = store.stage("second");
    // The same name with replace false is refused and the first bytes stay; the second staged file
    // is kept, so the call below can publish it again with replace true.
    EXPECT_EQ(store.publish(second, "uploads", "avatars/u-1.png", false), Publish::name_taken);
    EXPECT_EQ(store.read("uploads", "avatars/u-1.png"), "premier");

    EXPECT_EQ(store.publish(second, "uploads", "avatars/u-1.png", true), Publish::done);
    EXPECT_EQ(store.read("uploads", "avatars/u-1.png"), "second");
    // After the replacing publish, neither staged file is left in .incoming.
    EXPECT_EQ(staged_files(), 0u);
    for (const fs::path& folder : {folder_ / "storage" / "uploads", folder_ / "storage" / "uploads" / "avatars"}) {
        // Masking with perms::all drops the special bits; both the bucket folder and the nested
        // avatars folder that publish created must be owner-only (0700).
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    }
}

TEST_F(FileStoreTest, ConcurrentUploadsOfOneNameHaveExactlyOneWinner) {
    const FileStore store(folder_ / "storage");
    constexpr int writers = 8;
    std::atomic<int> winners = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        // Each thread captures i by value so that its content differs; all of them write the same
        // name with replace false, so only one publish may return done.
        threads.emplace_back([&, i] {
            StagedFile staged = store.stage("auteur " + std::to_string(i));
            if (store.publish(staged, "uploads", "logos/logo-u-1.png", false) == Publish::done) ++winners;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winners.load(), 1);
    // The surviving file must be one thread's whole staged content, starting with the shared
    // prefix; the digit after it depends on which thread won.
    EXPECT_EQ(store.read("uploads", "logos/logo-u-1.png")->rfind("auteur ", 0), 0u);
    EXPECT_EQ(staged_files(), 0u);  // the losers' temporary files are gone
}

TEST_F(FileStoreTest, UnpublishedAndLeftoverTemporaryFilesAreRemoved) {
    {
        const FileStore store(folder_ / "storage");
        // Destroying a StagedFile that was never published removes its temporary file, as the
        // counts before and after the block show.
        const StagedFile abandoned = store.stage("jamais publié");
        EXPECT_EQ(staged_files(), 1u);
    }
    EXPECT_EQ(staged_files(), 0u);
    // A crash can leave a temporary file behind: the next start clears it.
    std::ofstream(folder_ / "storage" / ".incoming" / "orphan.part") << "x";
    // Constructing a store clears whatever is left in .incoming, here a file written directly to
    // imitate a crash.
    const FileStore store(folder_ / "storage");
    EXPECT_EQ(staged_files(), 0u);
}

TEST_F(FileStoreTest, ReadsOnlyRegularFilesInsideTheFolder) {
    const FileStore store(folder_ / "storage");
    EXPECT_EQ(store.read("uploads", "absent.png"), std::nullopt);
    fs::create_directories(folder_ / "storage" / "uploads" / "dossier");
    // A directory under the bucket reads as absent (nullopt), not as an error.
    EXPECT_EQ(store.read("uploads", "dossier"), std::nullopt);
    std::ofstream(folder_ / "secret.txt") << "secret";
    fs::create_symlink(folder_ / "secret.txt", folder_ / "storage" / "uploads" / "lien.txt");
    // A symlink counts as absent even though its target outside the store exists.
    EXPECT_EQ(store.read("uploads", "lien.txt"), std::nullopt);
    // Names are checked by the caller; the store still refuses one that would leave its folder.
    EXPECT_THROW(store.read("uploads", "../../secret.txt"), FileStoreError);
    StagedFile staged = store.stage("x");
    EXPECT_THROW(store.publish(staged, "uploads", "../../evasion.txt", false), FileStoreError);
    // The staging folder is refused as a bucket, so publishing into it throws instead of writing.
    EXPECT_THROW(store.publish(staged, ".incoming", "x.part", false), FileStoreError);
    EXPECT_FALSE(fs::exists(folder_ / "evasion.txt"));
}

}  // namespace
}  // namespace domivel::dataservice::storage
