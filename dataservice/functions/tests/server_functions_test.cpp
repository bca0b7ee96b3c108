/*
 * Runs the server functions end to end through the REST engine, on an in-memory database migrated
 * like the service and seeded with two owners and a super administrator. The fixture lets a test
 * move the calendar day by assigning today, which the registered functions read on every call.
 * Tests cover receipt numbering, subscription grants, the activity log, team figures and
 * invitation tokens.
 */
#include "auth/crypto.hpp"
#include "functions/function_migrations.hpp"
#include "functions/receipts.hpp"
#include "functions/server_functions.hpp"
#include "rest/rest_engine.hpp"
#include "rules/rules_migrations.hpp"
#include "schema/public_migrations.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::functions {
namespace {

using nlohmann::json;

const std::string alice = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string bob = "bbbbbbbb-0000-4000-8000-000000000002";
const std::string admin = "cccccccc-0000-4000-8000-000000000003";

// A signed-in account caller with the given user id.
Caller user(const std::string& id) { return Caller{Caller::Role::authenticated, id, "x@example.fr"}; }

// Migrations run in the order public, rules, functions. alice and bob are owners with profiles;
// admin is a super_admin without a profile.
db::Database migrated() {
    db::Database db = db::Database::open_in_memory();
    schema::apply_public_migrations(db);
    rules::apply_rules_migrations(db);
    apply_function_migrations(db);
    db.exec("INSERT INTO users (id, email, full_name, role) VALUES "
            "('" + alice + "', 'alice@example.fr', 'Alice', 'owner'), "
            "('" + bob + "', 'bob@example.fr', 'Bob', 'owner'), "
            "('" + admin + "', 'admin@example.fr', 'Admin', 'super_admin');"
            "INSERT INTO profiles (id, email, full_name) VALUES "
            "('" + alice + "', 'alice@example.fr', 'Alice'), ('" + bob + "', 'bob@example.fr', 'Bob');");
    return db;
}

class ServerFunctionsTest : public ::testing::Test {
protected:
    // The lambda reads the today member at each call, so assigning today in the middle of a test
    // moves the functions' calendar day.
    ServerFunctionsTest() : db(migrated()), engine(db) {
        auth::ensure_sodium();
        register_server_functions(engine, [this] { return today; });
    }

    HttpAnswer call(const Caller& caller, const std::string& name, const json& args) {
        // Sends a POST to rpc/<name> with the arguments as the JSON body.
        return engine.handle(rest::RestRequest{"POST", "rpc/" + name, "", "", "*/*", args.dump()}, caller);
    }
    json ok(const Caller& caller, const std::string& name, const json& args) {
        const HttpAnswer answer = call(caller, name, args);
        EXPECT_EQ(answer.status, 200) << answer.body;
        // Parsing does not throw; a malformed body becomes a discarded value that fails the test's
        // later comparisons.
        return json::parse(answer.body, nullptr, false);
    }
    // The error code from an error answer's JSON body, or "" when the body has none.
    std::string code(const HttpAnswer& answer) { return json::parse(answer.body).value("code", ""); }

    std::string text(const std::string& sql) {
        db::Statement s = db.prepare(sql);
        // Returns "" when the query yields no row.
        if (!s.step()) return "";
        return std::string(s.column_text(0));
    }

    // A booking of `owner` in a hotel and room of their own.
    std::string booking_of(const std::string& owner) {
        const std::string hotel = text("INSERT INTO properties (user_id, name, type, address) VALUES ('" +
                                       owner + "', 'Hôtel Teranga', 'Hotel', 'Dakar') RETURNING id");
        const std::string room = text("INSERT INTO rooms (owner_id, property_id, room_number) VALUES ('" +
                                      owner + "', '" + hotel + "', '101') RETURNING id");
        // Every booking runs from 2026-03-01 to 2026-03-04, three nights at 15000.
        return text("INSERT INTO room_bookings (owner_id, property_id, room_id, guest_name, check_in_date, "
                    "check_out_date, price_per_night) VALUES ('" + owner + "', '" + hotel + "', '" + room +
                    "', 'Awa Ndiaye', '2026-03-01', '2026-03-04', 15000) RETURNING id");
    }

    std::string today = "2026-03-10";
    db::Database db;
    rest::RestEngine engine;
};

TEST(ReceiptNumber, YearAndSixDigits) {
    EXPECT_EQ(receipt_number(2026, 42), "REC-2026-000042");
    // A sequence longer than six digits is printed in full.
    EXPECT_EQ(receipt_number(2027, 1234567), "REC-2027-1234567");
}

TEST_F(ServerFunctionsTest, ReceiptsAreNumberedPerOwnerAndYearOncePerBooking) {
    // Each booking_of call makes a new hotel and room owned by the same owner as the booking.
    const std::string a1 = booking_of(alice), a2 = booking_of(alice), b1 = booking_of(bob);
    // One payment of 15000 against a1's total of 45000 (3 × 15000) should give a balance of 30000
    // and the status partial.
    text("INSERT INTO room_payments (owner_id, booking_id, amount, payment_method) VALUES ('" + alice +
         "', '" + a1 + "', 15000, 'Espèces') RETURNING id");
    const json first = ok(user(alice), "generate_room_receipt", {{"p_booking_id", a1}});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["receipt_number"], "REC-2026-000001");
    EXPECT_EQ(first[0]["guest_name"], "Awa Ndiaye");
    EXPECT_EQ(first[0]["hotel_name"], "Hôtel Teranga");
    EXPECT_EQ(first[0]["room_number"], "101");
    EXPECT_EQ(first[0]["check_in"], "2026-03-01");
    EXPECT_EQ(first[0]["check_out"], "2026-03-04");
    EXPECT_EQ(first[0]["nights"], 3);
    EXPECT_EQ(first[0]["price_per_night"], 15000);
    EXPECT_EQ(first[0]["total_amount"], 45000);
    EXPECT_EQ(first[0]["amount_paid"], 15000);
    EXPECT_EQ(first[0]["balance"], 30000);
    EXPECT_EQ(first[0]["payment_status"], "partial");
    EXPECT_TRUE(first[0]["booking_date"].is_string());

    // Asking again for the same booking returns the number it already has.
    EXPECT_EQ(ok(user(alice), "generate_room_receipt", {{"p_booking_id", a1}})[0]["receipt_number"],
              "REC-2026-000001");
    EXPECT_EQ(ok(user(alice), "generate_room_receipt", {{"p_booking_id", a2}})[0]["receipt_number"],
              "REC-2026-000002");
    // Numbering is per owner, so bob's first booking is also 000001.
    EXPECT_EQ(ok(user(bob), "generate_room_receipt", {{"p_booking_id", b1}})[0]["receipt_number"],
              "REC-2026-000001");
    // Someone else's booking is not there for the caller, and gets no number.
    EXPECT_EQ(ok(user(bob), "generate_room_receipt", {{"p_booking_id", a2}}), json::array());

    // A new year restarts alice's count at 000001.
    today = "2027-01-02";
    const std::string a3 = booking_of(alice);
    EXPECT_EQ(ok(user(alice), "generate_room_receipt", {{"p_booking_id", a3}})[0]["receipt_number"],
              "REC-2027-000001");
    // A deleted booking's number is never issued again.
    text("DELETE FROM room_bookings WHERE id = '" + a3 + "' RETURNING id");
    // a3 was deleted, but its number 000001 stays recorded, so the new booking gets 000002.
    EXPECT_EQ(ok(user(alice), "generate_room_receipt", {{"p_booking_id", booking_of(alice)}})[0]["receipt_number"],
              "REC-2027-000002");
}

TEST_F(ServerFunctionsTest, GrantingASubscriptionIsForTheSuperAdministrator) {
    // Relies on the migrations seeding a plan whose duration_days is 30.
    const std::string plan = text("SELECT id FROM subscription_plans WHERE duration_days = 30");
    const json args = {{"p_user_id", alice}, {"p_plan_id", plan}, {"p_duration_days", 30}};

    // bob is an owner, not super_admin, so the grant is refused and alice's profile stays without
    // a plan.
    const HttpAnswer refused = call(user(bob), "grant_subscription", args);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(code(refused), "42501");
    EXPECT_EQ(text("SELECT coalesce(subscription_plan_id, 'none') FROM profiles WHERE id = '" + alice + "'"), "none");

    // 204 is the empty success answer; 2026-03-10 plus 30 days gives 2026-04-09.
    EXPECT_EQ(call(user(admin), "grant_subscription", args).status, 204);
    EXPECT_EQ(text("SELECT subscription_plan_id || ' ' || subscription_end_date FROM profiles WHERE id = '" +
                   alice + "'"),
              plan + " 2026-04-09");

    // No profile has this id, so the update changes nothing and the call answers 404 with P0002.
    const HttpAnswer nobody = call(user(admin), "grant_subscription",
                                   {{"p_user_id", "dddddddd-0000-4000-8000-000000000009"},
                                    {"p_plan_id", plan}, {"p_duration_days", 30}});
    EXPECT_EQ(nobody.status, 404);
    EXPECT_EQ(code(nobody), "P0002");
    // Zero days is outside the range 1 to 36600.
    EXPECT_EQ(code(call(user(admin), "grant_subscription",
                        {{"p_user_id", alice}, {"p_plan_id", plan}, {"p_duration_days", 0}})),
              "22023");
}

TEST_F(ServerFunctionsTest, TheActivityLogIsFiledUnderTheCallerAndReadByItOnly) {
    for (const char* what : {"un", "deux", "trois"}) {
        // p_entity_id is sent as null and is stored as NULL.
        ok(user(alice), "log_activity",
           {{"p_performed_by", "Alice"}, {"p_action_type", "create"}, {"p_description", what},
            {"p_entity_type", "team_member"}, {"p_entity_id", nullptr}, {"p_entity_name", "Fatou"}});
    }
    // Created in the same millisecond or not, the newest comes first.
    const json latest = ok(user(alice), "get_recent_activities", {{"p_owner_id", alice}, {"p_limit", 2}});
    // With p_limit 2 only the two newest entries come back, trois before deux.
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0]["description"], "trois");
    EXPECT_EQ(latest[1]["description"], "deux");
    EXPECT_EQ(latest[0]["performed_by"], "Alice");
    EXPECT_EQ(latest[0]["entity_name"], "Fatou");
    // bob asking for alice's log gets an empty list, not an error.
    EXPECT_EQ(ok(user(bob), "get_recent_activities", {{"p_owner_id", alice}, {"p_limit", 50}}), json::array());
    // An anonymous caller cannot log anything.
    EXPECT_EQ(code(call(Caller{}, "log_activity", {{"p_performed_by", "x"}, {"p_action_type", "login"},
                                                   {"p_description", "x"}})),
              "42501");
}

TEST_F(ServerFunctionsTest, TeamFiguresCountTodayInLocalTime) {
    // alice has one active, one pending and one suspended member; bob's active member must not
    // count for her.
    text("INSERT INTO team_members (owner_id, full_name, email, status) VALUES "
         "('" + alice + "', 'A', 'a@example.sn', 'active'), ('" + alice + "', 'B', 'b@example.sn', 'pending'), "
         "('" + alice + "', 'C', 'c@example.sn', 'suspended'), ('" + bob + "', 'D', 'd@example.sn', 'active') "
         "RETURNING id");
    // Local 00:00 and 23:59 of today count; the local days around it do not.
    for (const char* local : {"2026-03-10 00:00:00", "2026-03-10 23:59:59", "2026-03-09 23:59:59",
                              "2026-03-11 00:00:00"}) {
        // Local times are stored as UTC timestamps, so the count depends on turning them back into
        // local days.
        text(std::string("INSERT INTO activity_logs (owner_id, action_type, created_at) VALUES ('") + alice +
             "', 'login', strftime('%Y-%m-%dT%H:%M:%f+00:00', '" + local + "', 'utc')) RETURNING id");
    }
    const json expected = json::array({{{"total_members", 3}, {"active_members", 1},
                                        {"pending_invitations", 1}, {"total_activities_today", 2}}});
    // Three members, one active and one pending, and two of the four entries fall on local
    // 2026-03-10.
    EXPECT_EQ(ok(user(alice), "get_team_stats", {{"p_owner_id", alice}}), expected);
    const json zeros = json::array({{{"total_members", 0}, {"active_members", 0},
                                     {"pending_invitations", 0}, {"total_activities_today", 0}}});
    // bob asking for alice's figures gets zeros rather than an error.
    EXPECT_EQ(ok(user(bob), "get_team_stats", {{"p_owner_id", alice}}), zeros);
}

TEST_F(ServerFunctionsTest, InvitationTokensAreRandomAndUrlSafe) {
    const json first = ok(user(alice), "generate_invitation_token", json::object());
    const json second = ok(user(alice), "generate_invitation_token", json::object());
    ASSERT_TRUE(first.is_string());
    // 32 bytes in unpadded base64url take 43 characters, 32 × 4 / 3 rounded up.
    EXPECT_EQ(first.get<std::string>().size(), 43u);  // 32 bytes, unpadded base64url
    EXPECT_EQ(first.get<std::string>().find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // The two calls must not return the same token.
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace domivel::dataservice::functions
