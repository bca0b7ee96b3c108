/*
 * Checks the engine's per-account row rules end to end, sending requests through EngineTest's
 * migrated database with its two owners and super administrator. seed inserts one row per owned
 * table for an account, chaining ids so every child points at that same account's property,
 * tenant, room or booking. The owned list then drives a matrix in which each table is read,
 * updated, deleted, inserted into and reassigned across accounts, tried anonymously and finally
 * changed by its owner. row_text reads through the service role, so before and after snapshots
 * show the stored row whatever the caller may see. The other tests cover references to invisible
 * parents, owner columns filled from the token, and the rules on users, profiles, plans, settings
 * and payments.
 */
#include "engine_fixture.hpp"

namespace domivel::dataservice::rest::testing {
namespace {

using nlohmann::json;

// Every owned table: how to create a row, which owner column it has, and a harmless change.
struct OwnedTable {
    // Used both as the request path and as the key into the map that seed returns.
    std::string table;
    // Column the insert case sets to the other account: user_id on the first five tables, owner_id
    // on the rest.
    std::string owner_column;
    std::string column;  // updated in the matrix
    // Written by the refused cross-account update and again by the owner's update, which must read
    // it back unchanged.
    json new_value;
};

class AccessRulesTest : public EngineTest {
protected:
    // A complete set of rows for `owner`; returns table → row.
    std::map<std::string, json> seed(const std::string& owner) {
        // Creation order matters: each child needs an id returned by an earlier insert, e.g.
        // tenants needs the property's id.
        std::map<std::string, json> rows;
        rows["properties"] = create(owner, "properties",
                                    {{"name", "Hôtel"}, {"address", "Rue"}, {"type", "Hotel"},
                                     {"user_id", owner}});
        const json pid = rows["properties"]["id"];
        rows["tenants"] = create(owner, "tenants", {{"name", "T"}, {"property_id", pid}, {"user_id", owner}});
        const json tid = rows["tenants"]["id"];
        rows["contracts"] = create(owner, "contracts",
                                   {{"tenant_id", tid}, {"property_id", pid}, {"start_date", "2026-01-01"},
                                    {"end_date", "2026-12-31"}, {"rent_amount", 100}, {"user_id", owner}});
        rows["payments"] = create(owner, "payments",
                                  {{"tenant_id", tid}, {"property_id", pid}, {"amount", 100},
                                   {"due_date", "2026-01-01"}, {"status", "paid"}, {"user_id", owner}});
        rows["notifications"] = create(owner, "notifications", {{"title", "N"}, {"user_id", owner}});
        // From here on the bodies name no owner column;
        // OwnerColumnsTheRequestLeavesOutAreFilledFromTheToken shows the engine filling it from
        // the caller.
        rows["rooms"] = create(owner, "rooms", {{"property_id", pid}, {"room_number", "101"}});
        rows["room_bookings"] = create(owner, "room_bookings",
                                       {{"property_id", pid}, {"room_id", rows["rooms"]["id"]},
                                        {"guest_name", "G"}, {"check_in_date", "2026-01-01"},
                                        {"check_out_date", "2026-01-02"}});
        rows["room_payments"] = create(owner, "room_payments",
                                       {{"booking_id", rows["room_bookings"]["id"]}, {"amount", 10},
                                        {"payment_method", "Espèces"}});
        rows["team_members"] = create(owner, "team_members", {{"full_name", "M"}, {"email", "m@x.y"}});
        rows["app_customization"] = create(owner, "app_customization", {{"owner_id", owner}, {"app_name", "Mine"}});
        rows["activity_logs"] = create(owner, "activity_logs", {{"action_type", "create"}});
        return rows;
    }

    // Every table listed here must also be seeded, because the matrix looks rows up with at(),
    // which throws on a missing key.
    const std::vector<OwnedTable> owned{
        {"properties", "user_id", "name", "Changed"},
        {"tenants", "user_id", "name", "Changed"},
        {"contracts", "user_id", "status", "terminated"},
        {"payments", "user_id", "method", "Changed"},
        {"notifications", "user_id", "read", true},
        {"rooms", "owner_id", "description", "Changed"},
        {"room_bookings", "owner_id", "notes", "Changed"},
        {"room_payments", "owner_id", "notes", "Changed"},
        {"team_members", "owner_id", "notes", "Changed"},
        {"app_customization", "owner_id", "app_name", "Changed"},
        {"activity_logs", "owner_id", "description", "Changed"},
    };

    // Reads as the service role and keeps the raw body, so the comparison is byte-exact,
    // timestamps included.
    std::string row_text(const std::string& table, const json& row) {
        HttpAnswer a = get(service(), table, "select=*&id=eq." + row["id"].get<std::string>());
        return a.body;
    }
};

// Each account holds exactly one row per table, so an unfiltered read returning one row whose id
// is the reader's own proves the other row is hidden.
TEST_F(AccessRulesTest, TwoAccountsNeverSeeOrChangeEachOthersRows) {
    const auto alice = seed(alice_id);
    const auto bob = seed(bob_id);
    for (const OwnedTable& t : owned) {
        SCOPED_TRACE(t.table);
        const json& alices = alice.at(t.table);
        const std::string id_filter = "id=eq." + alices["id"].get<std::string>();
        // Snapshot taken before the other account tries anything, compared again after the update
        // and delete.
        const std::string before = row_text(t.table, alices);

        // Read: each sees exactly their own row.
        for (const auto& [who, mine] : {std::pair{alice_id, &alice}, std::pair{bob_id, &bob}}) {
            const json rows = parsed(get(user(who), t.table, "select=id"));
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0]["id"], mine->at(t.table)["id"]);
        }
        // A filter naming the other's row yields an empty array, not an error; asking for a single
        // object then gives 406 because no row matched.
        EXPECT_EQ(parsed(get(user(bob_id), t.table, "select=id&" + id_filter)).size(), 0u);
        EXPECT_EQ(get_single(user(bob_id), t.table, "select=id&" + id_filter).status, 406);

        // Update and delete of the other's row: 204 and nothing changes.
        EXPECT_EQ(update(user(bob_id), t.table, id_filter, {{t.column, t.new_value}}).status, 204);
        EXPECT_EQ(remove(user(bob_id), t.table, id_filter).status, 204);
        EXPECT_EQ(row_text(t.table, alices), before);

        // Insert with the other's id: refused, 403.
        json row = bob.at(t.table);
        // Columns the server fills are dropped so the copy can be resent; erasing a key the row
        // lacks does nothing, so one list serves every table.
        for (const char* generated : {"id", "created_at", "updated_at", "total_amount",
                                      "amount_paid", "payment_status"}) {
            row.erase(generated);
        }
        // (For app_customization the owner's unique key would also refuse it; the rule is
        // checked first, as row-level security is.)
        row[t.owner_column] = alice_id;
        HttpAnswer a = insert(user(bob_id), t.table, row);
        EXPECT_EQ(a.status, 403) << a.body;
        EXPECT_EQ(code(a), "42501");
        EXPECT_EQ(parsed(a)["message"],
                  "new row violates row-level security policy for table \"" + t.table + "\"");

        // Moving one's own row to the other account: refused, row unchanged.
        const std::string bobs_filter = "id=eq." + bob.at(t.table)["id"].get<std::string>();
        const std::string bobs_before = row_text(t.table, bob.at(t.table));
        // activity_logs is left out; the owner's update below changes no row of that table either.
        if (t.table != "activity_logs") {
            a = update(user(bob_id), t.table, bobs_filter, {{t.owner_column, alice_id}});
            EXPECT_EQ(code(a), "42501") << a.body;
            EXPECT_EQ(row_text(t.table, bob.at(t.table)), bobs_before);
        }

        // Anonymous callers get nothing at all.
        for (HttpAnswer anon_answer :
             {get(anon(), t.table), insert(anon(), t.table, row),
              update(anon(), t.table, id_filter, {{t.column, t.new_value}}),
              remove(anon(), t.table, id_filter)}) {
            EXPECT_EQ(anon_answer.status, 401);
            EXPECT_EQ(code(anon_answer), "42501");
        }
        EXPECT_EQ(parsed(get(anon(), t.table))["message"], "permission denied for table " + t.table);

        // The owner may change their own row (the log is append-only).
        a = update(user(alice_id), t.table, id_filter, {{t.column, t.new_value}}, "return=representation");
        if (t.table == "activity_logs") {
            EXPECT_EQ(parsed(a).size(), 0u);
        } else {
            ASSERT_EQ(parsed(a).size(), 1u) << a.body;
            EXPECT_EQ(parsed(a)[0][t.column], t.new_value);
        }
    }
}

// Bob may not point a new row at Alice's property, whether a tenant or a room.
TEST_F(AccessRulesTest, ReferencesToInvisibleRowsAreRefusedAndEmbedAsNull) {
    const auto alice = seed(alice_id);
    const json alices_property = alice.at("properties")["id"];
    HttpAnswer a = insert(user(bob_id), "tenants",
                          {{"name", "Intrus"}, {"property_id", alices_property}, {"user_id", bob_id}});
    EXPECT_EQ(a.status, 403);
    EXPECT_EQ(code(a), "42501");
    a = insert(user(bob_id), "rooms", {{"property_id", alices_property}, {"room_number", "1"}});
    EXPECT_EQ(code(a), "42501");

    // A row whose parent the caller cannot see embeds null (written by the service here).
    create(bob_id, "properties", {{"name", "B"}, {"address", "A"}, {"user_id", bob_id}});
    // The service role bypasses the reference check, producing a tenant Bob sees whose parent he
    // cannot.
    insert(service(), "tenants", {{"name", "Orphan"}, {"property_id", alices_property}, {"user_id", bob_id}});
    const json rows = parsed(get(user(bob_id), "tenants", "select=name,properties(name)"));
    ASSERT_EQ(rows.size(), 1u);
    // A plain embed keeps the row with a null parent; !inner drops the row instead.
    EXPECT_TRUE(rows[0]["properties"].is_null());
    EXPECT_EQ(parsed(get(user(bob_id), "tenants", "select=name,properties!inner(name)")).size(), 0u);
}

TEST_F(AccessRulesTest, OwnerColumnsTheRequestLeavesOutAreFilledFromTheToken) {
    seed(alice_id);
    const json room = create(alice_id, "team_members", {{"full_name", "X"}, {"email", "x@y.z"}});
    // owner_id was not sent; the engine took it from the caller's id.
    EXPECT_EQ(room["owner_id"], alice_id);
    const json p = create(alice_id, "properties", {{"name", "N"}, {"address", "A"}});
    EXPECT_EQ(p["user_id"], alice_id);
    // The service role fills nothing: it must name the owner.
    EXPECT_EQ(code(insert(service(), "rooms", {{"property_id", p["id"]}, {"room_number", "9"}})), "23502");
}

// A role change is refused outright with 403, while an update touching another account's row
// answers 204; the count queries show nothing was written.
TEST_F(AccessRulesTest, AccountRowsAndPlatformTables) {
    seed(alice_id);
    // users: own row only; the name may change, the role never.
    json rows = parsed(get(user(alice_id), "users"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["role"], "owner");
    HttpAnswer a = update(user(alice_id), "users", "id=eq." + alice_id, {{"role", "super_admin"}});
    EXPECT_EQ(a.status, 403);
    EXPECT_EQ(code(a), "42501");
    EXPECT_EQ(parsed(a)["message"], "permission denied for table users");
    EXPECT_EQ(update(user(alice_id), "users", "id=eq." + alice_id, {{"full_name", "Alice D."}}).status, 204);
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE full_name = 'Alice D.' AND role = 'owner'"), 1);
    EXPECT_EQ(code(insert(user(alice_id), "users", {{"id", bob_id}})), "42501");
    EXPECT_EQ(update(user(alice_id), "users", "id=eq." + bob_id, {{"full_name", "x"}}).status, 204);
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE full_name = 'x'"), 0);

    // profiles: own row for owners, every row for the super administrator; no self-granted plan.
    EXPECT_EQ(parsed(get(user(alice_id), "profiles")).size(), 1u);
    EXPECT_EQ(parsed(get(user(admin_id), "profiles", "select=id,full_name,subscription_plans(name)")).size(), 3u);
    // HEAD with count=exact gives rows 0 to 2 of a total of 3, one per seeded profile.
    a = send(user(admin_id), "HEAD", "profiles", "select=*", {}, "count=exact");
    EXPECT_EQ(header(a, "Content-Range"), "0-2/3");
    const json plan = parsed(get(user(alice_id), "subscription_plans"))[0];
    // Setting one's own plan is refused; the other profile columns in the next update are
    // accepted.
    EXPECT_EQ(code(update(user(alice_id), "profiles", "id=eq." + alice_id,
                          {{"subscription_plan_id", plan["id"]}})), "42501");
    a = update(user(alice_id), "profiles", "id=eq." + alice_id,
               {{"full_name", "A"}, {"phone", "77"}, {"avatar_url", "u"},
                {"notification_settings", {{"email_notifications", true}}},
                {"updated_at", "2026-01-01T00:00:00.000Z"}});
    EXPECT_EQ(a.status, 204) << a.body;

    // subscription_plans: read by everyone signed in, written by nobody.
    EXPECT_EQ(parsed(get(user(bob_id), "subscription_plans")).size(), 3u);
    EXPECT_EQ(code(insert(user(admin_id), "subscription_plans", {{"name", "x"}, {"duration_days", 1}})), "42501");

    // app_settings: the super administrator only.
    EXPECT_EQ(parsed(get(user(alice_id), "app_settings")).size(), 0u);
    // The owner sees no settings row, so the single-object read is 406 and the update silently
    // matches nothing.
    EXPECT_EQ(get_single(user(alice_id), "app_settings", "select=*&id=eq.1").status, 406);
    EXPECT_EQ(update(user(alice_id), "app_settings", "id=eq.1", {{"app_name", "Pwned"}}).status, 204);
    EXPECT_EQ(count("SELECT count(*) FROM app_settings WHERE app_name = 'Pwned'"), 0);
    a = get_single(user(admin_id), "app_settings", "select=*&id=eq.1");
    EXPECT_EQ(parsed(a)["id"], 1);
    EXPECT_EQ(update(user(admin_id), "app_settings", "id=eq.1",
                     {{"app_name", "Plateforme"}, {"logo_url", ""}, {"footer_text", "©"}}).status, 204);
    EXPECT_EQ(count("SELECT count(*) FROM app_settings WHERE app_name = 'Plateforme'"), 1);

    // The super administrator reads paid rent of every account, nothing else of theirs.
    const json tenant = parsed(get(user(alice_id), "tenants"))[0];
    // The new payment names no status; both admin reads then return one row, so the unfiltered
    // read also yields only the seeded paid payment.
    create(alice_id, "payments", {{"tenant_id", tenant["id"]}, {"amount", 5}, {"due_date", "2026-02-01"}});
    EXPECT_EQ(parsed(get(user(admin_id), "payments", "select=amount&status=eq.paid")).size(), 1u);
    EXPECT_EQ(parsed(get(user(admin_id), "payments", "select=amount")).size(), 1u);
    // The super administrator may read these payments but not change them: 204, yet no amount
    // becomes 1.
    EXPECT_EQ(update(user(admin_id), "payments", "status=eq.paid", {{"amount", 1}}).status, 204);
    EXPECT_EQ(count("SELECT count(*) FROM payments WHERE amount = 1"), 0);
    EXPECT_EQ(parsed(get(user(admin_id), "tenants")).size(), 0u);

    // The service role sees everything.
    EXPECT_EQ(parsed(get(service(), "users")).size(), 3u);
}

}  // namespace
}  // namespace domivel::dataservice::rest::testing
