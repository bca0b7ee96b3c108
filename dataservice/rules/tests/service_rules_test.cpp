/*
 * Runs ServiceRules end to end over a SharedDatabase. start performs one pass of the scheduled
 * checks and delivers mail into an outbox directory before returning. It then repeats the pass on
 * a timer at the given interval, taking today's date from the supplied callback. The last test
 * covers how DOMIVEL_JOB_INTERVAL_SECONDS becomes the interval setting, including the values it
 * refuses.
 */
#include "rules/service_rules.hpp"

#include "settings/settings.hpp"

#include "rules_fixture.hpp"

#include <filesystem>
#include <map>
#include <random>

namespace domivel::dataservice::rules::testing {
namespace {

namespace fs = std::filesystem;

TEST(ServiceRules, StartRunsTheChecksAndSendsQueuedMailBeforeReturning) {
    db::Database db = db::Database::open_in_memory();
    schema::apply_public_migrations(db);
    apply_rules_migrations(db);
    // One rent falls due the day before the callback's date, so the pass triggered by start has a
    // payment to mark overdue. The explicit ids let the tenant and payment rows reference their
    // property and tenant.
    db.exec("INSERT INTO properties (id, user_id, name, address) VALUES "
            "('11111111-1111-4111-8111-111111111111', 'aaaaaaaa-0000-4000-8000-000000000001', 'P', 'A');"
            "INSERT INTO tenants (id, user_id, name, property_id) VALUES "
            "('22222222-2222-4222-8222-222222222222', 'aaaaaaaa-0000-4000-8000-000000000001', 'T', "
            "'11111111-1111-4111-8111-111111111111');"
            "INSERT INTO payments (user_id, tenant_id, amount, due_date) VALUES "
            "('aaaaaaaa-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222', 1, '2026-03-09');"
            "INSERT INTO team_members (owner_id, full_name, email) VALUES "
            "('aaaaaaaa-0000-4000-8000-000000000001', 'M', 'm@example.sn');");
    SharedDatabase shared(std::move(db));
    // A random suffix keeps repeated or concurrent test runs from sharing an outbox directory.
    const fs::path outbox = fs::temp_directory_path() / ("domivel-rules-job-" + std::to_string(std::random_device{}()));

    {
        ServiceRules rules(shared, outbox, std::chrono::hours(1), [] { return std::string("2026-03-10"); });
        rules.start();
        const std::string status = shared.use([](db::Database& d) {
            db::Statement s = d.prepare("SELECT status FROM payments");
            s.step();
            return std::string(s.column_text(0));
        });
        EXPECT_EQ(status, "overdue");
        // Exactly one file must already be in the outbox, so the sending finished inside start and
        // was not left to the timer.
        EXPECT_EQ(std::distance(fs::directory_iterator(outbox), fs::directory_iterator{}), 1);
    }  // destroyed: the timer stops without waiting for the hour
    fs::remove_all(outbox);
}

TEST(ServiceRules, TheIntervalRunsTheChecksAgain) {
    SharedDatabase shared(db::Database::open_in_memory());
    shared.use([](db::Database& d) {
        schema::apply_public_migrations(d);
        apply_rules_migrations(d);
    });
    // Counted through the date callback, which runs on each pass; atomic because those calls can
    // happen while this thread polls the value.
    std::atomic<int> runs = 0;
    {
        ServiceRules rules(shared, fs::temp_directory_path() / "domivel-rules-unused-outbox",
                           std::chrono::seconds(1), [&] {
                               ++runs;
                               return std::string("2026-03-10");
                           });
        rules.start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls until a second pass has happened. The 20-second deadline makes a broken timer fail
        // the expectation instead of hanging the test.
        while (runs < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_GE(runs.load(), 2);
}

TEST(JobIntervalSetting, DefaultsToAnHourAndRefusesNonsense) {
    const auto settings_with = [](std::optional<std::string> interval) {
        // The data directory and key are set in every case, so only the interval decides whether
        // settings_from_environment throws.
        std::map<std::string, std::string> env{{"DOMIVEL_DATA_DIR", "/tmp/x"}, {"DOMIVEL_ANON_KEY", "k"}};
        if (interval) env["DOMIVEL_JOB_INTERVAL_SECONDS"] = *interval;
        return settings_from_environment([env](std::string_view name) -> std::optional<std::string> {
            const auto found = env.find(std::string(name));
            if (found == env.end()) return std::nullopt;
            return found->second;
        });
    };
    EXPECT_EQ(settings_with(std::nullopt).job_interval_seconds, 3600u);
    EXPECT_EQ(settings_with("1").job_interval_seconds, 1u);
    // Surrounding spaces are accepted. Zero, negatives, fractions, words and an oversized number
    // are all refused with SettingsError.
    EXPECT_EQ(settings_with(" 86400 ").job_interval_seconds, 86400u);
    for (const char* bad : {"0", "-5", "1.5", "une heure", "99999999999"}) {
        EXPECT_THROW(settings_with(bad), SettingsError) << bad;
    }
}

}  // namespace
}  // namespace domivel::dataservice::rules::testing
