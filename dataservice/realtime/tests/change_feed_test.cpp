// The change feed below the WebSocket: capture by triggers, the journal, the read rules on
// captured rows, and delivery by the hub to channels (with a recording peer).
#include "realtime/change_hub.hpp"
#include "realtime/change_journal.hpp"
#include "realtime/row_visibility.hpp"

#include "db/database.hpp"
#include "schema/public_migrations.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace domivel::dataservice::realtime {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Fixed owner ids for the fixture rows. Only their difference matters to the tests.
const std::string user_a = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string user_b = "bbbbbbbb-0000-4000-8000-000000000002";

// The hub's thread calls send_text while the test thread waits in wait_for. The mutex and
// condition variable hand frames between them.
class RecordingPeer : public WebSocketPeer {
public:
    bool send_text(std::string text) override {
        std::lock_guard lock(mutex_);
        // Each frame is stored parsed, so tests can index its array positions: 0 join_ref, 2
        // topic, 3 event, 4 payload.
        frames_.push_back(json::parse(text));
        arrived_.notify_all();
        return true;
    }

    // The frames so far once there are at least `count` (or after a timeout).
    std::vector<json> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Gives up after five seconds and returns what did arrive. A missing frame then fails the
        // size assertions instead of hanging the test.
        arrived_.wait_for(lock, 5s, [&] { return frames_.size() >= count; });
        return frames_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<json> frames_;
};

// An authenticated caller with the given user id and the third field left empty.
Caller user(const std::string& id) { return Caller{Caller::Role::authenticated, id, {}}; }

// Text with each {} replaced by the next value (SQL of the fixtures, never from input).
std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    // Example: fill("n{}", {"7"}) gives "n7". Placeholders beyond the last value stay as literal
    // "{}", and extra values are ignored.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "{}" && value != values.end()) {
            out.append(*value++);
            // Skips the closing brace of the placeholder just replaced.
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

class ChangeFeedTest : public ::testing::Test {
protected:
    // Migrations must run before the catalogue is read from the same connection, and the journal
    // and hub need that catalogue.
    ChangeFeedTest() : db_(db::Database::open_in_memory()) {
        schema::apply_public_migrations(db_);
        catalogue_ = schema::Catalogue::read(db_);
        journal_.emplace(db_, catalogue_, tables_);
        hub_.emplace(
            catalogue_, rules_, tables_,
            [this](const std::function<void(db::Database&)>& work) {
                std::lock_guard lock(db_mutex_);
                work(db_);
            },
            [this] { return now_.load(); });
    }

    // Runs SQL as a request would: then hands what committed to the hub.
    void write(const std::string& sql) {
        std::lock_guard lock(db_mutex_);
        db_.exec(sql);
        // take returns nothing when there is nothing new to take, so publish runs only for an
        // actual batch.
        if (auto changes = journal_->take(db_, true)) hub_->publish(std::move(*changes));
    }

    // Joins one channel with a single binding on notifications. Its join_ref is "1", which the
    // expiry test expects to see echoed on close.
    std::shared_ptr<RecordingPeer> listen(const Caller& caller, const std::string& topic,
                                          Binding::Event event, std::optional<std::string> filter = {},
                                          std::optional<std::int64_t> expires_at = {}) {
        auto peer = std::make_shared<RecordingPeer>();
        Binding binding;
        binding.event = event;
        binding.table = "notifications";
        if (filter) binding.filter = parse_row_filter(*filter);
        binding.id = hub_->new_binding_id();
        Channel channel;
        channel.connection = hub_->new_connection_id();
        channel.peer = peer;
        channel.topic = topic;
        channel.join_ref = "1";
        channel.caller = caller;
        channel.expires_at = expires_at;
        channel.bindings = {binding};
        hub_->join(std::move(channel));
        return peer;
    }

    static std::string notification(std::string_view id, std::string_view owner, std::string_view title) {
        return fill("INSERT INTO notifications (id, user_id, title) VALUES ('{}', '{}', '{}')", {id, owner, title});
    }

    db::Database db_;
    std::mutex db_mutex_;
    schema::Catalogue catalogue_;
    rest::AccessRules rules_ = rest::AccessRules::standard();
    std::vector<std::string> tables_{"notifications", "payments", "users"};
    // Starts the clock at 1,000,000 in the units of expires_at. The expiry test moves it forward
    // by 61.
    std::atomic<std::int64_t> now_{1'000'000};
    std::optional<ChangeJournal> journal_;
    std::optional<ChangeHub> hub_;  // last: its thread stops first
};

// Each statement is taken on its own, so each batch must hold exactly one change. Seq must grow
// across batches.
TEST_F(ChangeFeedTest, CapturesEachChangeWithItsRowsInCommitOrder) {
    // Three requests; the update also sets updated_at through the schema's own trigger, which
    // must not show as a change of its own.
    std::vector<Change> changes;
    for (const std::string& sql : {notification("n1", user_a, "Nouvelle réservation"),
                                  std::string("UPDATE notifications SET read = 1, title = 'Lu' WHERE id = 'n1'"),
                                  std::string("DELETE FROM notifications WHERE id = 'n1'")}) {
        db_.exec(sql);
        auto taken = journal_->take(db_, true);
        ASSERT_TRUE(taken);
        ASSERT_EQ(taken->size(), 1u) << sql;
        changes.push_back(std::move(taken->front()));
    }
    const auto& [insert, update, remove] = std::tie(changes[0], changes[1], changes[2]);
    EXPECT_LT(insert.seq, update.seq);
    EXPECT_LT(update.seq, remove.seq);
    EXPECT_EQ(insert.type, "INSERT");
    EXPECT_EQ(update.type, "UPDATE");
    EXPECT_EQ(remove.type, "DELETE");
    EXPECT_TRUE(insert.old_record.empty());
    EXPECT_TRUE(remove.record.empty());

    const json inserted = json::parse(insert.record);
    EXPECT_EQ(inserted["title"], "Nouvelle réservation");
    EXPECT_EQ(inserted["read"], false);  // a boolean, not 0
    EXPECT_EQ(inserted["type"], "info");  // defaults are in the captured row
    EXPECT_TRUE(inserted["created_at"].is_string());
    EXPECT_EQ(json::parse(update.old_record)["read"], false);
    EXPECT_EQ(json::parse(update.record)["read"], true);
    EXPECT_EQ(json::parse(remove.old_record)["title"], "Lu");
    EXPECT_EQ(insert.commit_timestamp.size(), 24u);  // 2026-01-02T03:04:05.678Z
    EXPECT_EQ(insert.commit_timestamp.back(), 'Z');
}

// Each case gives journal entries and, in rows, the row each entry touched. Entries on the same
// row chain when one's old state equals another's new state, whatever their journal order. An
// INSERT keeps its type, while a DELETE, another row or an unchained state stays apart. Example:
// UPDATE a>b, UPDATE b>c, INSERT >a on row 1 chain a to b to c, giving INSERT >c.
TEST(MergeFollowUps, OneWriteGivesOneChangeWithTheFinalRow) {
    const auto change = [](std::string type, std::string old_row, std::string row) {
        // The lambda takes the old row before the new one, but Change stores the new record before
        // the old one.
        return Change{0, std::string(1, 't'), std::move(type), std::move(row), std::move(old_row), {}};
    };
    struct Case {
        const char* name;
        std::vector<Change> journal;
        std::vector<std::int64_t> rows;
        std::vector<std::string> expected;  // type:old>new
    };
    const Case cases[] = {
        {"update, then its touch", {change("UPDATE", "a", "b"), change("UPDATE", "b", "c")}, {1, 1}, {"UPDATE:a>c"}},
        {"touch journalled first", {change("UPDATE", "b", "c"), change("UPDATE", "a", "b")}, {1, 1}, {"UPDATE:a>c"}},
        {"insert, then a figure", {change("INSERT", "", "a"), change("UPDATE", "a", "b")}, {1, 1}, {"INSERT:>b"}},
        {"figure journalled first", {change("UPDATE", "a", "b"), change("UPDATE", "b", "c"), change("INSERT", "", "a")},
         {1, 1, 1}, {"INSERT:>c"}},
        {"other rows stay apart", {change("UPDATE", "a", "b"), change("UPDATE", "b", "c")}, {1, 2}, {"UPDATE:a>b", "UPDATE:b>c"}},
        {"a delete is its own change", {change("INSERT", "", "a"), change("DELETE", "a", "")}, {1, 1}, {"INSERT:>a", "DELETE:a>"}},
        {"unrelated states stay apart", {change("UPDATE", "a", "b"), change("UPDATE", "x", "y")}, {1, 1}, {"UPDATE:a>b", "UPDATE:x>y"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& merged : merge_follow_ups(c.journal, c.rows)) {
            got.push_back(merged.type + ":" + merged.old_record + ">" + merged.record);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Inside a transaction take returns nothing. After the rollback it returns an empty batch, and
// with no write since it returns nothing again.
TEST_F(ChangeFeedTest, OnlyCommittedChangesAreTaken) {
    db_.exec("BEGIN");
    db_.exec(notification("n1", user_a, "pending"));
    EXPECT_FALSE(journal_->take(db_, true)) << "nothing is committed inside a transaction";
    db_.exec("ROLLBACK");
    const auto after_rollback = journal_->take(db_, true);
    ASSERT_TRUE(after_rollback);
    EXPECT_TRUE(after_rollback->empty());
    EXPECT_FALSE(journal_->take(db_, true)) << "no write since: no query";

    db_.exec(notification("n2", user_a, "kept"));
    const auto committed = journal_->take(db_, true);
    ASSERT_TRUE(committed);
    ASSERT_EQ(committed->size(), 1u);
    EXPECT_EQ(json::parse(committed->front().record)["id"], "n2");
}

TEST_F(ChangeFeedTest, TheJournalStaysSmall) {
    // Three hundred inserts, each taken (alternating the flag) and then forgotten. The journal
    // table must then hold fewer than 64 rows.
    for (int i = 0; i < 300; ++i) {
        db_.exec(notification(fill("n{}", {std::to_string(i)}), user_a, "x"));
        ASSERT_TRUE(journal_->take(db_, i % 2 == 0));  // read or skipped, both are forgotten
        journal_->forget_taken(db_);
    }
    auto count = db_.prepare("SELECT count(*) FROM rt_change_journal");
    ASSERT_TRUE(count.step());
    EXPECT_LT(count.column_int64(0), 64);
    auto synchronous = db_.prepare("PRAGMA synchronous");
    ASSERT_TRUE(synchronous.step());
    EXPECT_EQ(synchronous.column_int64(0), 2) << "the service's own writes still wait for the disk";
}

TEST_F(ChangeFeedTest, ReadRulesAreAppliedToTheCapturedRow) {
    // Makes user_b a super_admin, which the payments rule consults.
    db_.exec(fill("INSERT INTO users (id, email, role) VALUES ('{}', 'admin@example.fr', 'super_admin')", {user_b}));
    RowVisibility visibility(catalogue_, rules_);
    const std::string own = json{{"id", "n1"}, {"user_id", user_a}, {"title", "x"}}.dump();
    const std::string paid = json{{"id", "p1"}, {"user_id", user_a}, {"status", "paid"}}.dump();
    const std::string pending = json{{"id", "p2"}, {"user_id", user_a}, {"status", "pending"}}.dump();
    struct Case {
        const char* table;
        const std::string* row;
        Caller caller;
        bool visible;
    };
    // Notifications are visible to their owner and to the service role only. Paid payments are
    // also visible to a super admin, while pending ones are visible only to their owner. A table
    // with no rules shows nothing.
    const Case cases[] = {
        {"notifications", &own, user(user_a), true},
        {"notifications", &own, user(user_b), false},
        {"notifications", &own, Caller{}, false},  // anonymous
        {"notifications", &own, Caller{Caller::Role::service_role, {}, {}}, true},
        {"payments", &paid, user(user_b), true},      // the super administrator sees paid rent
        {"payments", &pending, user(user_b), false},
        {"payments", &pending, user(user_a), true},
        {"auth_users", &own, user(user_a), false},    // no rules: nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibility.visible(db_, c.table, c.caller, *c.row), c.visible)
            << c.table << " " << *c.row << " for " << c.caller.user_id;
    }
}

// Two channels share one topic, and each insert must reach only the channel whose caller owns the
// row. Broadcast frames carry a null join_ref. The payload holds data and the ids of the bindings
// that matched, here exactly one.
TEST_F(ChangeFeedTest, DeliversEachRowOnlyToChannelsThatMayReadIt) {
    auto peer_a = listen(user(user_a), "realtime:recent-notifications", Binding::Event::insert);
    auto peer_b = listen(user(user_b), "realtime:recent-notifications", Binding::Event::insert);
    write(notification("n1", user_a, "pour A"));
    write(notification("n2", user_b, "pour B"));
    write(notification("n3", user_a, "encore A"));

    const auto to_a = peer_a->wait_for(2);
    const auto to_b = peer_b->wait_for(1);
    ASSERT_EQ(to_a.size(), 2u);
    ASSERT_EQ(to_b.size(), 1u);
    EXPECT_EQ(to_a[0][2], "realtime:recent-notifications");
    EXPECT_EQ(to_a[0][3], "postgres_changes");
    EXPECT_TRUE(to_a[0][0].is_null());
    const json& data = to_a[0][4]["data"];
    EXPECT_EQ(data["type"], "INSERT");
    EXPECT_EQ(data["schema"], "public");
    EXPECT_EQ(data["table"], "notifications");
    EXPECT_EQ(data["record"]["id"], "n1");
    EXPECT_FALSE(data.contains("old_record"));
    EXPECT_TRUE(data["columns"].is_array());
    EXPECT_EQ(to_a[0][4]["ids"].size(), 1u);
    EXPECT_EQ(to_a[1][4]["data"]["record"]["id"], "n3");  // in commit order
    EXPECT_EQ(to_b[0][4]["data"]["record"]["id"], "n2");
}

// The filtered channel takes every event type, while the second channel wants deletes only. The
// delete is filtered and read-checked on its old row, since it has no new one.
TEST_F(ChangeFeedTest, FiltersAndEventsChooseTheChanges) {
    auto peer = listen(user(user_a), "realtime:notifications", Binding::Event::all,
                       fill("user_id=eq.{}", {user_a}));
    auto deletes = listen(user(user_a), "realtime:deletes", Binding::Event::remove);
    write(notification("n1", user_a, "x"));
    write("UPDATE notifications SET read = 1 WHERE id = 'n1'");
    write("DELETE FROM notifications WHERE id = 'n1'");

    const auto frames = peer->wait_for(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0][4]["data"]["type"], "INSERT");
    EXPECT_EQ(frames[1][4]["data"]["type"], "UPDATE");
    EXPECT_EQ(frames[1][4]["data"]["old_record"]["read"], false);
    EXPECT_EQ(frames[1][4]["data"]["record"]["read"], true);
    EXPECT_EQ(frames[2][4]["data"]["type"], "DELETE");
    EXPECT_EQ(frames[2][4]["data"]["old_record"]["title"], "x");  // judged and shown as it was
    EXPECT_FALSE(frames[2][4]["data"].contains("record"));

    const auto deleted = deletes->wait_for(1);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0][4]["data"]["type"], "DELETE");
}

// A receives an update of a row that belonged to B before it. The new row passes A's read rule and
// is sent whole. The old one fails it, so only its key is shown.
TEST_F(ChangeFeedTest, AnOldRowTheCallerCouldNotReadIsReducedToItsKey) {
    auto peer = listen(user(user_a), "realtime:notifications", Binding::Event::update);
    write(notification("n1", user_b, "secret de B"));
    write(fill("UPDATE notifications SET user_id = '{}', title = 'à A' WHERE id = 'n1'", {user_a}));
    const auto frames = peer->wait_for(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][4]["data"]["record"]["title"], "à A");
    EXPECT_EQ(frames[0][4]["data"]["old_record"], json({{"id", "n1"}}));
}

// The token expires 60 after the clock, and the clock then moves 61. On the next delivery the hub
// sends a system error and phx_close instead of the change, then drops the channel.
TEST_F(ChangeFeedTest, AnExpiredTokenClosesTheChannelInsteadOfDelivering) {
    auto peer = listen(user(user_a), "realtime:recent-notifications", Binding::Event::insert, {},
                       now_.load() + 60);
    now_ += 61;
    write(notification("n1", user_a, "x"));
    const auto frames = peer->wait_for(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0][3], "system");
    EXPECT_EQ(frames[0][4]["status"], "error");
    EXPECT_EQ(frames[0][4]["extension"], "system");
    EXPECT_EQ(frames[1][3], "phx_close");
    EXPECT_EQ(frames[1][0], "1");  // the channel's join_ref, so the client accepts it
    EXPECT_FALSE(hub_->has_channels());
}

}  // namespace
}  // namespace domivel::dataservice::realtime
