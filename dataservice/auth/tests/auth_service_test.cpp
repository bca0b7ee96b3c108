// Rules of the sign-in service that depend on time or on failures inside a transaction; the
// protocol itself is covered end to end by the conformance suite with the real client.
#include "auth/auth_schema.hpp"
#include "auth/auth_service.hpp"
#include "auth/crypto.hpp"
#include "schema/public_migrations.hpp"
#include "server/url.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>

namespace domivel::dataservice::auth {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Gives each test a fresh in-memory database with all migrations, its own data folder, and a clock
// held in now_. The service reads now_ through the lambda on every call, so a test moves the
// service's time simply by adding to now_.
class AuthServiceTest : public ::testing::Test {
protected:
    AuthServiceTest() : database_(make_database()) {
        ensure_sodium();
        // The folder name joins the process id and the test name, so tests never share outbox
        // files. It is removed first in case an earlier run left it behind.
        settings_.data_dir = std::filesystem::temp_directory_path() /
                             ("domivel-auth-" + std::to_string(::getpid()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(settings_.data_dir);
        settings_.anon_key = "anon-key";
        settings_.service_role_key = "service-key";
        settings_.jwt_secret = std::string(40, 'j');
        // The service gets the fixture's database and settings, port 54321, and a clock lambda
        // capturing this.
        service_ = std::make_unique<AuthService>(database_, settings_, 54321, [this] { return now_; });
    }
    ~AuthServiceTest() override { std::filesystem::remove_all(settings_.data_dir); }

    // Applies the public schema and then the auth component's migrations. Sign-up writes to both,
    // as SignUpIsAllOrNothing shows by counting users and profiles.
    static db::Database make_database() {
        auto db = db::Database::open_in_memory();
        schema::apply_public_migrations(db);
        db::apply_migrations(db, schema_component, auth_migrations());
        return db;
    }

    // The path carries the /auth/v1/ prefix while handle also receives the bare route. The body is
    // always dumped JSON, "{}" by default, and a non-empty bearer adds a lower-case authorization
    // header.
    HttpAnswer call(std::string method, std::string route, json body = json::object(), std::string query = {},
                    std::string bearer = {}) {
        HttpRequest request;
        request.method = std::move(method);
        request.path = "/auth/v1/" + route;
        request.query = std::move(query);
        request.body = body.dump();
        if (!bearer.empty()) request.headers.emplace_back("authorization", "Bearer " + bearer);
        return service_->handle(request, route);
    }

    // Records a failure on a non-200 status but still returns the parsed body, so later checks see
    // the error JSON.
    json sign_up(const std::string& email, const std::string& password = "motdepasse-1") {
        const auto answer = call("POST", "signup", {{"email", email}, {"password", password}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }

    // Password grant: the grant type travels in the query string, not in the JSON body.
    int sign_in(const std::string& email, const std::string& password) {
        return call("POST", "token", {{"email", email}, {"password", password}}, "grant_type=password").status;
    }

    // The token of the newest recovery e-mail in the outbox.
    std::string newest_link_token() {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(settings_.data_dir / "outbox")) {
            files.push_back(entry.path());
        }
        // Orders files by their write time on disk, which comes from the real clock rather than
        // now_.
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
        });
        std::ifstream in(files.back());
        std::stringstream text;
        text << in.rdbuf();
        std::smatch match;
        const std::string content = text.str();
        // Extracts the token from the link's query; the pattern requires another parameter to
        // follow it. If nothing matches, the EXPECT records the failure and match[1] is empty.
        EXPECT_TRUE(std::regex_search(content, match, std::regex("token=([A-Za-z0-9_-]+)&")));
        return match[1];
    }

    HttpAnswer follow(const std::string& token, const std::string& type = "recovery") {
        HttpRequest request;
        request.method = "GET";
        // The redirect target is the app's reset-password page, percent-encoded. Successful
        // follows are expected to land there with an access token in the fragment.
        request.query = "token=" + token + "&type=" + type + "&redirect_to=domivel%3A%2F%2Fapp%2Freset-password";
        return service_->follow_link(request);
    }

    // Returns an empty string when there is no Location header, so any later find on it fails the
    // test.
    static std::string location_of(const HttpAnswer& answer) {
        for (const auto& [name, value] : answer.headers) {
            if (name == "Location") return value;
        }
        return {};
    }

    std::size_t count(const std::string& table) {
        return database_.use([&](db::Database& db) {
            // The table name is concatenated into the SQL; only fixed table names from these tests
            // are passed in.
            auto statement = db.prepare("SELECT count(*) FROM " + table);
            statement.step();
            return static_cast<std::size_t>(statement.column_int64(0));
        });
    }

    // A fixed instant 1,800,000,000 seconds after the epoch, so every expiry below is plain
    // arithmetic on it.
    TimePoint now_ = std::chrono::system_clock::from_time_t(1'800'000'000);
    SharedDatabase database_;
    Settings settings_;
    // Declared after database_, so the service is destroyed before the database it uses.
    std::unique_ptr<AuthService> service_;
};

TEST_F(AuthServiceTest, RecoveryLinksWorkOnceAndOnlyWithinTheHour) {
    sign_up("awa@example.fr");
    ASSERT_EQ(call("POST", "recover", {{"email", "awa@example.fr"}}).status, 200);
    const auto late_token = newest_link_token();
    // 61 minutes after sending is past the hour, so following the link redirects (303) with
    // otp_expired.
    now_ += 61min;
    const auto late = follow(late_token);
    EXPECT_EQ(late.status, 303);
    EXPECT_NE(location_of(late).find("error_code=otp_expired"), std::string::npos) << location_of(late);

    ASSERT_EQ(call("POST", "recover", {{"email", "awa@example.fr"}}).status, 200);
    const auto token = newest_link_token();
    // A new link is followed after 59 minutes, inside the hour. It redirects to the app with an
    // access token and type recovery.
    now_ += 59min;
    const auto in_time = follow(token);
    EXPECT_EQ(location_of(in_time).rfind("domivel://app/reset-password#access_token=", 0), 0u) << location_of(in_time);
    EXPECT_NE(location_of(in_time).find("&type=recovery"), std::string::npos);
    // Following the same link a second time fails, so a recovery link works once.
    EXPECT_NE(location_of(follow(token)).find("error_code=otp_expired"), std::string::npos);
}

TEST_F(AuthServiceTest, ANewRecoveryRequestVoidsTheEarlierLink) {
    sign_up("binta@example.fr");
    ASSERT_EQ(call("POST", "recover", {{"email", "binta@example.fr"}}).status, 200);
    const auto first = newest_link_token();
    // The two-minute gap keeps the second request clear of the one-minute spacing between e-mails
    // tested below.
    now_ += 2min;
    ASSERT_EQ(call("POST", "recover", {{"email", "binta@example.fr"}}).status, 200);
    EXPECT_NE(location_of(follow(first)).find("error_code=otp_expired"), std::string::npos);
    EXPECT_NE(location_of(follow(newest_link_token())).find("access_token="), std::string::npos);
}

TEST_F(AuthServiceTest, RecoveryEmailsAreSpacedByAMinute) {
    sign_up("cheikh@example.fr");
    ASSERT_EQ(call("POST", "recover", {{"email", "cheikh@example.fr"}}).status, 200);
    // 30 s after the first e-mail is too soon, giving 429. After 31 more seconds, 61 s have passed
    // and the request is accepted.
    now_ += 30s;
    const auto again = call("POST", "recover", {{"email", "cheikh@example.fr"}});
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(json::parse(again.body)["code"], "over_email_send_rate_limit");
    now_ += 31s;
    EXPECT_EQ(call("POST", "recover", {{"email", "cheikh@example.fr"}}).status, 200);
}

TEST_F(AuthServiceTest, FailedSignInsBlockForFiveMinutesThenClear) {
    sign_up("dior@example.fr");
    // Nine wrong passwords at the start time, all refused with 400.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(sign_in("dior@example.fr", "mauvais"), 400);
    now_ += 4min;
    // A tenth failure 4 minutes later, typed in upper case, still counts for the same key. That
    // makes ten inside five minutes, so even the right password then gets 429.
    EXPECT_EQ(sign_in("DIOR@example.fr", "mauvais"), 400);  // the same address whatever its case
    EXPECT_EQ(sign_in("dior@example.fr", "motdepasse-1"), 429);
    // After 61 more seconds, 5 min 1 s have passed since the first nine, leaving only one failure
    // in the window.
    now_ += 61s;  // the first nine fell out of the window
    EXPECT_EQ(sign_in("dior@example.fr", "motdepasse-1"), 200);
    // Success clears the count.
    EXPECT_EQ(sign_in("dior@example.fr", "mauvais"), 400);
    EXPECT_EQ(sign_in("dior@example.fr", "motdepasse-1"), 200);
}

TEST_F(AuthServiceTest, AccessTokensLastOneHour) {
    const auto session = sign_up("fatou@example.fr");
    const std::string token = session["access_token"];
    // expires_at is the sign-up instant plus 3600 s.
    EXPECT_EQ(session["expires_at"], unix_seconds(now_) + 3600);
    const auto fresh = service_->check_access_token(token);
    ASSERT_TRUE(fresh) << fresh.detail;
    EXPECT_EQ(fresh.caller.role, Caller::Role::authenticated);
    EXPECT_EQ(fresh.caller.user_id, session["user"]["id"]);
    EXPECT_EQ(fresh.caller.email, "fatou@example.fr");
    now_ += 3599s;
    EXPECT_TRUE(service_->check_access_token(token));
    // At exactly 3600 s the token is expired, while at 3599 s it was still accepted.
    now_ += 1s;
    EXPECT_EQ(service_->check_access_token(token).problem, AccessProblem::expired);
    // With an expired token, GET user answers 403.
    EXPECT_EQ(call("GET", "user", json::object(), {}, token).status, 403);
}

TEST_F(AuthServiceTest, SignUpIsAllOrNothing) {
    // Make the last write of the sign-up fail: nothing of the account may remain.
    database_.use([](db::Database& db) {
        // The trigger aborts any insert into profiles, so the sign-up fails at that write after
        // its earlier writes.
        db.exec("CREATE TRIGGER refuse_profiles BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    const auto answer = call("POST", "signup", {{"email", "ghislain@example.fr"}, {"password", "motdepasse-1"}});
    // The answer is a 500, and the auth tables and users are left empty.
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(count("auth_users"), 0u);
    EXPECT_EQ(count("auth_sessions"), 0u);
    EXPECT_EQ(count("users"), 0u);
    database_.use([](db::Database& db) { db.exec("DROP TRIGGER refuse_profiles"); });
    // Once the trigger is dropped, the same address signs up normally, so the failed attempt left
    // nothing behind that blocks it.
    sign_up("ghislain@example.fr");
    EXPECT_EQ(count("users"), 1u);
    EXPECT_EQ(count("profiles"), 1u);
}

TEST_F(AuthServiceTest, RotatedTokensAreRememberedForAWeekThenForgotten) {
    std::string token = sign_up("ibou@example.fr")["refresh_token"];
    const auto refresh = [&](const std::string& presented) {
        return call("POST", "token", {{"refresh_token", presented}}, "grant_type=refresh_token");
    };
    const std::string oldest = token;
    // Three rotations an hour apart: with the sign-up token, four rows are stored.
    for (int i = 0; i < 3; ++i) {
        const auto answer = refresh(token);
        ASSERT_EQ(answer.status, 200) << answer.body;
        token = json::parse(answer.body)["refresh_token"];
        now_ += 1h;
    }
    EXPECT_EQ(count("auth_refresh_tokens"), 4u);
    // Eight more days put the older rotations beyond the week, so the next refresh prunes them.
    now_ += 8 * 24h;
    const auto later = refresh(token);
    ASSERT_EQ(later.status, 200);
    EXPECT_EQ(count("auth_refresh_tokens"), 2u);  // the one just rotated and its child
    // A token rotated long ago is simply unknown now; the live session is not ended by it.
    EXPECT_EQ(json::parse(refresh(oldest).body)["code"], "refresh_token_not_found");
    // The token handed out by that refresh still works.
    EXPECT_EQ(refresh(json::parse(later.body)["refresh_token"]).status, 200);
}

TEST_F(AuthServiceTest, StoredTokensAreDigestsOnly) {
    const auto session = sign_up("hawa@example.fr");
    const std::string refresh = session["refresh_token"];
    const auto stored = database_.use([](db::Database& db) {
        auto statement = db.prepare("SELECT token_hash FROM auth_refresh_tokens");
        statement.step();
        return std::string(statement.column_text(0));
    });
    EXPECT_NE(stored, refresh);
    // Only the SHA-256 hex of the refresh token is stored, never the token itself.
    EXPECT_EQ(stored, sha256_hex(refresh));
}

TEST_F(AuthServiceTest, MalformedBodiesAndRoutesGetJsonErrors) {
    struct Case {
        std::string method;
        std::string route;
        std::string body;
        std::string query;
        int status;
        std::string code;
    };
    // Each case names the method, route, body, query, expected status and error code. The list
    // covers broken JSON, a non-object body, wrongly typed fields, an unknown or missing grant
    // type, a wrong method, an unknown route and missing authorization.
    const Case cases[] = {
        {"POST", "signup", "{", "", 400, "bad_json"},
        {"POST", "signup", "[1]", "", 400, "bad_json"},
        {"POST", "signup", R"({"email":42,"password":"motdepasse"})", "", 400, "validation_failed"},
        {"POST", "signup", R"({"email":"a@b.fr","password":["x"]})", "", 422, "validation_failed"},
        {"POST", "signup", R"({"email":"a@b.fr","password":"motdepasse","data":"x"})", "", 400, "validation_failed"},
        {"POST", "token", "{}", "grant_type=magic", 400, "unsupported_grant_type"},
        {"POST", "token", "{}", "", 400, "unsupported_grant_type"},
        {"POST", "token", R"({"refresh_token":7})", "grant_type=refresh_token", 400, "refresh_token_not_found"},
        {"GET", "signup", "", "", 405, "method_not_allowed"},
        {"GET", "nowhere", "", "", 404, "not_found"},
        {"GET", "user", "", "", 401, "no_authorization"},
        {"POST", "logout", "", "", 401, "no_authorization"},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.query = c.query;
        request.body = c.body;
        // handle is called directly with the bare route, and the request has no path or headers.
        const auto answer = service_->handle(request, c.route);
        EXPECT_EQ(answer.status, c.status) << c.route << " " << c.body;
        const auto body = json::parse(answer.body);
        EXPECT_EQ(body["code"], c.code) << c.route << " " << c.body;
        // Each error body carries the same code under both code and error_code, and the same text
        // under msg and message.
        EXPECT_EQ(body["error_code"], c.code);
        EXPECT_EQ(body["msg"], body["message"]);
    }
}

}  // namespace
}  // namespace domivel::dataservice::auth
