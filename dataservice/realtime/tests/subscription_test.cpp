/*
 * Checks parse_bindings against a catalogue built from the public migrations. The fixture
 * publishes only notifications and payments, so tables that exist but are not listed are refused.
 * Ids come from a counter starting at 999, so the first binding gets 1000. The tests cover the
 * echoed reply with ids, empty configs, and each kind of refusal.
 */
#include "realtime/subscription.hpp"

#include "db/database.hpp"
#include "schema/public_migrations.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::realtime {
namespace {

using nlohmann::json;

class SubscriptionTest : public ::testing::Test {
protected:
    SubscriptionTest() : db_(db::Database::open_in_memory()) {
        schema::apply_public_migrations(db_);
        catalogue_ = schema::Catalogue::read(db_);
    }

    std::variant<ParsedBindings, std::string> parse(const json& asked) {
        // Pre-increments the counter, so bindings are numbered 1000, 1001 and 1002 in order.
        return parse_bindings(asked, catalogue_, tables_, [this] { return ++ids_; });
    }

    db::Database db_;
    schema::Catalogue catalogue_;
    std::vector<std::string> tables_{"notifications", "payments"};
    std::int64_t ids_ = 999;
};

TEST_F(SubscriptionTest, EchoesTheBindingsAsSentWithIds) {
    const json asked = json::parse(R"([
        {"event":"*","schema":"public","table":"notifications","filter":"user_id=eq.u-1"},
        {"event":"INSERT","schema":"public","table":"notifications"},
        {"event":"delete","schema":"public","table":"payments","filter":null}])");
    auto result = parse(asked);
    ASSERT_TRUE(std::holds_alternative<ParsedBindings>(result)) << std::get<std::string>(result);
    const auto& parsed = std::get<ParsedBindings>(result);
    ASSERT_EQ(parsed.bindings.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        json expected = asked[i];
        expected["id"] = 1000 + static_cast<int>(i);
        EXPECT_EQ(parsed.reply[i], expected);
        EXPECT_EQ(parsed.bindings[i].id, 1000 + static_cast<int>(i));
    }
    // The "*" binding wants every kind, deletes included.
    EXPECT_TRUE(parsed.bindings[0].wants(ChangeKind::remove));
    EXPECT_TRUE(parsed.bindings[1].wants(ChangeKind::insert));
    EXPECT_FALSE(parsed.bindings[1].wants(ChangeKind::update));
    EXPECT_TRUE(parsed.bindings[2].wants(ChangeKind::remove));
    EXPECT_FALSE(parsed.bindings[2].filter);
    ASSERT_TRUE(parsed.bindings[0].filter);
    EXPECT_EQ(parsed.bindings[0].filter->column, "user_id");
}

TEST_F(SubscriptionTest, NoBindingsIsAPlainChannel) {
    // Null and an empty array are both a channel with no bindings and an empty reply.
    for (const json& asked : {json(), json::array()}) {
        auto result = parse(asked);
        ASSERT_TRUE(std::holds_alternative<ParsedBindings>(result));
        EXPECT_TRUE(std::get<ParsedBindings>(result).bindings.empty());
        EXPECT_EQ(std::get<ParsedBindings>(result).reply, json::array());
    }
}

TEST_F(SubscriptionTest, RefusesWhatCannotBeServed) {
    // Refused in turn: a config that is not a list, a binding that is not an object, a missing
    // event, an unknown event, another schema, two tables outside the published list, a filter
    // without an op, a filter naming a column the table lacks and a filter that is not a string.
    const char* refused[] = {
        R"({"postgres_changes":1})",
        R"([1])",
        R"([{"schema":"public","table":"notifications"}])",
        R"([{"event":"TRUNCATE","schema":"public","table":"notifications"}])",
        R"([{"event":"*","schema":"auth","table":"notifications"}])",
        R"([{"event":"*","schema":"public","table":"auth_users"}])",      // not published
        R"([{"event":"*","schema":"public","table":"rooms"}])",           // exists, not published here
        R"([{"event":"*","schema":"public","table":"notifications","filter":"user_id"}])",
        R"([{"event":"*","schema":"public","table":"notifications","filter":"owner=eq.1"}])",
        R"([{"event":"*","schema":"public","table":"notifications","filter":5}])",
    };
    for (const char* text : refused) {
        auto result = parse(json::parse(text));
        EXPECT_TRUE(std::holds_alternative<std::string>(result)) << text;
    }
}

}  // namespace
}  // namespace domivel::dataservice::realtime
