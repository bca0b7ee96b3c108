// The handler with a real database and folder, for what the client-level tests cannot provoke:
// racing uploads of one name, and hostile content types.
#include "storage/storage_service.hpp"

#include "db/migrations.hpp"
#include "storage/storage_schema.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace domivel::dataservice::storage {
namespace {

namespace fs = std::filesystem;

// The id returned by as_user; names built from it are the only ones that caller may write.
const std::string user_id = "0b7c9a52-1d1e-4f5e-9a55-0e3c2b8d9f10";

class StorageServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/domivel-storage-service-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The storage migrations are applied before the service exists, since uploads record rows
        // in storage_objects.
        database_.emplace(db::Database::open(folder_ / "test.db"));
        db::apply_migrations(*database_, schema_component, storage_migrations());
        // The service gets a 1000-byte object limit and runs database work under mutex_, so racing
        // threads use the one connection one at a time.
        service_.emplace(folder_ / "storage", 1000, [this](const StorageService::DatabaseWork& work) {
            std::lock_guard lock(mutex_);
            work(*database_);
        });
    }
    void TearDown() override {
        // The service goes before the database its lambda reaches, and the folder is removed last.
        service_.reset();
        database_.reset();
        fs::remove_all(folder_);
    }

    static StorageService::CallerLookup as_user() {
        // Returning the Caller alternative of the variant means the credentials were accepted,
        // here as an authenticated user with the shared test id.
        return [] { return std::variant<Caller, std::string>(Caller{Caller::Role::authenticated, user_id, "a@b.fr"}); };
    }

    HttpAnswer post(const std::string& name, std::string body, std::string content_type,
                    const StorageService::CallerLookup& caller = as_user()) {
        HttpRequest request;
        request.method = "POST";
        request.headers = {{"content-type", std::move(content_type)}};
        request.body = std::move(body);
        return service_->handle(request, "object/uploads/" + name, caller);
    }

    HttpAnswer get(const std::string& name) {
        HttpRequest request;
        request.method = "GET";
        // Public reads pass an empty CallerLookup, since the service looks up the caller only for
        // writes.
        return service_->handle(request, "object/public/uploads/" + name, {});
    }

    // Returns the first header whose name matches exactly, case included, or an empty string when
    // there is none.
    static std::string header(const HttpAnswer& answer, std::string_view name) {
        for (const auto& [key, value] : answer.headers) {
            if (key == name) return value;
        }
        return {};
    }

    fs::path folder_;
    std::mutex mutex_;
    std::optional<db::Database> database_;
    std::optional<StorageService> service_;
};

TEST_F(StorageServiceTest, RacingUploadsOfOneNameStoreOneFileAndRefuseTheOthers) {
    const std::string name = "avatars/" + user_id + "-0.5.png";
    constexpr int uploaders = 6;
    std::atomic<int> stored = 0;
    std::atomic<int> duplicates = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < uploaders; ++i) {
        threads.emplace_back([&, i] {
            // All six threads post different bodies to one name with no upsert header, so one
            // upload is stored and the service answers 409 to the others.
            const HttpAnswer answer = post(name, "image " + std::to_string(i), "image/png");
            if (answer.status == 200) ++stored;
            if (answer.status == 409) ++duplicates;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(duplicates.load(), uploaders - 1);
    // Exactly one metadata row must exist, owned by the test user; max(owner) simply reads that
    // single row's owner.
    db::Statement rows = database_->prepare("SELECT count(*), max(owner) FROM storage_objects");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.column_int64(0), 1);
    EXPECT_EQ(rows.column_text(1), user_id);
    // The stored file is one thread's whole body; which one depends on the race.
    EXPECT_EQ(get(name).body.rfind("image ", 0), 0u);
}

TEST_F(StorageServiceTest, StoredTypesCannotInjectHeadersAndDocumentsCannotRunScript) {
    const std::string name = "avatars/" + user_id + "-0.1.html";
    // The content type carries a CRLF and an extra header line, and the upload still succeeds.
    ASSERT_EQ(post(name, "<script>alert(1)</script>", "text/html\r\nSet-Cookie: x=1").status, 200);
    const HttpAnswer answer = get(name);
    EXPECT_EQ(answer.status, 200);
    // On reading, that type comes back as application/octet-stream, and the answer forbids
    // sniffing and applies a sandbox policy with no allowed sources, so the stored HTML is not run
    // as a page.
    EXPECT_EQ(header(answer, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(header(answer, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(answer, "Content-Security-Policy"), "default-src 'none'; sandbox");
    EXPECT_EQ(header(answer, "Cache-Control"), "max-age=3600");
}

TEST_F(StorageServiceTest, RefusalsComeBeforeAnythingIsWritten) {
    // Refused credentials and an anonymous Caller both get 403, as does a name built from another
    // id.
    const StorageService::CallerLookup bad_token = [] { return std::variant<Caller, std::string>("jwt expired"); };
    const StorageService::CallerLookup anonymous = [] { return std::variant<Caller, std::string>(Caller{}); };
    struct Case {
        std::string name;
        std::string body;
        StorageService::CallerLookup caller;
        int status;
    };
    const std::string mine = "avatars/" + user_id + "-0.2.png";
    for (const Case& c : {
             Case{mine, "x", bad_token, 403},
             Case{mine, "x", anonymous, 403},
             Case{"avatars/someone-else-0.2.png", "x", as_user(), 403},
             Case{"../" + mine, "x", as_user(), 400},
             Case{mine, std::string(1001, 'x'), as_user(), 413},
         }) {
        const HttpAnswer answer = post(c.name, c.body, "image/png", c.caller);
        EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body;
    }
    HttpRequest other_bucket;
    other_bucket.method = "POST";
    other_bucket.body = "x";
    // A bucket other than uploads is answered 404.
    EXPECT_EQ(service_->handle(other_bucket, "object/private/" + mine, as_user()).status, 404);
    // After every refusal nothing is staged, and the bucket folder was never created.
    EXPECT_TRUE(fs::is_empty(folder_ / "storage" / ".incoming"));
    EXPECT_FALSE(fs::exists(folder_ / "storage" / "uploads"));
}

}  // namespace
}  // namespace domivel::dataservice::storage
