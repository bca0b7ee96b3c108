/*
 * Integration tests that drive the REST engine through the EngineTest fixture. Each request goes
 * through helpers such as get, send, insert, update and remove on behalf of a user, and the tests
 * compare the answer's status, headers and JSON body with PostgreSQL-style results. Tests that
 * need data must call seed() first; it keeps the created property and both tenants in members so
 * later steps can build filters from their ids. The cases cover embeds, filter operators, null
 * ordering, value typing, counts and Content-Range, single-object answers, insert shapes, updates
 * and deletes, error messages, and the RPC function registry.
 */
#include "engine_fixture.hpp"

namespace domivel::dataservice::rest::testing {
namespace {

using nlohmann::json;

// Adds the shared seed data to the fixture; the json members stay empty until seed() runs.
class RestEngineTest : public EngineTest {
protected:
    // Alice: one property with two tenants, payments for one of them.
    void seed() {
        // create returns the stored row as JSON, so its generated id can be reused below as a
        // foreign key.
        property = create(alice_id, "properties",
                          {{"name", "Résidence Awa"}, {"address", "Dakar"}, {"units", 4},
                           {"user_id", alice_id}});
        // Only this tenant gets a rent amount, sent as a string. The other tenant keeps NULL,
        // which the is.null, isdistinct and null-ordering checks rely on.
        tenant = create(alice_id, "tenants",
                        {{"name", "Moussa"}, {"property_id", property["id"]},
                         {"rent_amount", "150000"}, {"user_id", alice_id}});
        other_tenant = create(alice_id, "tenants",
                              {{"name", "Fatou"}, {"property_id", property["id"]},
                               {"user_id", alice_id}});
        // The due dates are inserted out of order, so a correct result from order=due_date.desc
        // proves that the engine sorted them.
        for (const char* due : {"2026-01-05", "2026-03-05", "2026-02-05"}) {
            create(alice_id, "payments",
                   {{"tenant_id", tenant["id"]}, {"property_id", property["id"]},
                    {"amount", 150000}, {"due_date", due}, {"user_id", alice_id}});
        }
    }
    json property, tenant, other_tenant;
};

TEST_F(RestEngineTest, ReadsWithEmbedsInOneBody) {
    seed();
    // Both embeds point to a single parent row, so each comes back as an object keyed by the table
    // name inside the payment row.
    HttpAnswer a = get(user(alice_id), "payments",
                       "select=*,tenants(name),properties(name)&order=due_date.desc");
    ASSERT_EQ(a.status, 200) << a.body;
    const json rows = json::parse(a.body);
    ASSERT_EQ(rows.size(), 3u);
    // The descending sort puts 2026-03-05 first and 2026-01-05 last, although 2026-01-05 was
    // inserted first.
    EXPECT_EQ(rows[0]["due_date"], "2026-03-05");
    EXPECT_EQ(rows[2]["due_date"], "2026-01-05");
    EXPECT_EQ(rows[0]["tenants"], json({{"name", "Moussa"}}));
    EXPECT_EQ(rows[0]["properties"], json({{"name", "Résidence Awa"}}));
    // amount comes back as a JSON number. status was never sent, so it holds its default, pending.
    EXPECT_EQ(rows[0]["amount"], 150000);
    EXPECT_EQ(rows[0]["status"], "pending");
    // Without a count preference the total is written as '*': rows 0 to 2 were returned and the
    // total was not computed.
    EXPECT_EQ(header(a, "Content-Range"), "0-2/*");

    // One-to-many gives an array, [] when there are none; keys keep the select order.
    a = get(user(alice_id), "properties", "select=name,tenants(name,payments(amount))");
    // Each property row carries an array of its tenants, and each tenant carries an array of its
    // payments.
    ASSERT_EQ(a.status, 200) << a.body;
    const json p = json::parse(a.body)[0];
    EXPECT_EQ(p.begin().key(), "name");
    ASSERT_EQ(p["tenants"].size(), 2u);
    for (const auto& t : p["tenants"]) {
        // The tenant with payments has three of them; the other tenant gets an empty array rather
        // than a missing key or null.
        EXPECT_EQ(t["payments"].size(), t["name"] == "Moussa" ? 3u : 0u);
    }
}

TEST_F(RestEngineTest, AliasesHintsAndInnerEmbeds) {
    seed();
    // The home: prefix renames the embed key. The hint names the foreign key to follow. !inner
    // drops parent rows whose embed is empty.
    HttpAnswer a = get(user(alice_id), "tenants",
                       "select=name,home:properties!tenants_property_id_fkey(name),"
                       "payments!inner(amount)");
    ASSERT_EQ(a.status, 200) << a.body;
    const json rows = json::parse(a.body);
    ASSERT_EQ(rows.size(), 1u);  // Fatou has no payment
    EXPECT_EQ(rows[0]["home"]["name"], "Résidence Awa");

    // Filters on an embed filter its rows.
    a = get(user(alice_id), "tenants", "select=name,payments(due_date)&payments.due_date=gte.2026-02-01&name=eq.Moussa");
    // The embed filter keeps only the payments due on or after 2026-02-01, which are two of the
    // three, while the tenant row itself is still returned.
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(json::parse(a.body)[0]["payments"].size(), 2u);
}

TEST_F(RestEngineTest, FiltersOperatorsAndDecoding) {
    seed();
    struct Case {
        std::string query;
        std::size_t rows;
    };
    // Row counts are for the two seeded tenants, one with rent 150000 and one with NULL rent. like
    // is case-sensitive and uses '*' as its wildcard, and in.() matches nothing. lt.150000.5
    // compares numbers, so 150000 counts. not.or negates the whole group. isdistinct also matches
    // the NULL rent. offset=5 is past both rows.
    const Case cases[] = {
        {"select=id&name=eq.Moussa", 1},
        {"select=id&name=neq.Moussa", 1},
        {"select=id&name=in.(Moussa,%22Fa%2Cx%22)", 1},
        {"select=id&name=not.in.(Moussa,Fatou)", 0},
        {"select=id&name=in.()", 0},
        {"select=id&rent_amount=is.null", 1},
        {"select=id&rent_amount=not.is.null", 1},
        {"select=id&rent_amount=gte.150000", 1},
        {"select=id&rent_amount=gt.150000", 0},
        {"select=id&rent_amount=lt.150000.5", 1},
        {"select=id&name=like.M*", 1},
        {"select=id&name=like.m*", 0},
        {"select=id&name=ilike.*OUS*", 1},
        {"select=id&or=(name.eq.Fatou,rent_amount.gt.1)", 2},
        {"select=id&not.or=(name.eq.Fatou,rent_amount.gt.1)", 0},
        {"select=id&or=(name.eq.Fatou,and(name.eq.Moussa,rent_amount.lt.1))", 1},
        {"select=id&rent_amount=isdistinct.150000", 1},
        {"select=id&limit=1", 1},
        {"select=id&limit=1&offset=1", 1},
        {"select=id&offset=5", 0},
    };
    // Only the number of rows is compared; the status may be 200 or 206.
    for (const Case& c : cases) {
        HttpAnswer a = get(user(alice_id), "tenants", c.query);
        ASSERT_TRUE(a.status == 200 || a.status == 206) << c.query << " " << a.body;
        EXPECT_EQ(json::parse(a.body).size(), c.rows) << c.query;
    }
    // Form decoding: '+' is a space, %2B a plus, and quoted values keep commas.
    create(alice_id, "tenants", {{"name", "a b+c,d"}, {"property_id", property["id"]}});
    // '+' decodes to a space and %2B to a plus, so the operand equals the stored name "a b+c,d".
    EXPECT_EQ(json::parse(get(user(alice_id), "tenants", "select=id&name=eq.a+b%2Bc%2Cd").body).size(), 1u);
    // %22 quotes the value so that the decoded comma stays inside one in-list item instead of
    // splitting it.
    EXPECT_EQ(json::parse(get(user(alice_id), "tenants", "select=id&name=in.(%22a+b%2Bc%2Cd%22)").body).size(), 1u);
    // Accented case-insensitive search.
    create(alice_id, "tenants", {{"name", "Élodie"}, {"property_id", property["id"]}});
    // %25 decodes to '%', the ilike wildcard. The lowercase é in the pattern matches the capital É
    // of the stored name, so case-insensitive matching covers accented letters.
    EXPECT_EQ(json::parse(get(user(alice_id), "tenants", "select=id&name=ilike.%25%C3%A9lo%25").body).size(), 1u);
}

TEST_F(RestEngineTest, PostgresNullOrdering) {
    seed();
    // Collects the tenant names in the order the response lists them for the given order clause.
    auto names = [&](const std::string& order) {
        std::vector<std::string> out;
        for (const auto& r : parsed(get(user(alice_id), "tenants", "select=name&order=" + order))) {
            out.push_back(r["name"]);
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("rent_amount.asc"), (V{"Moussa", "Fatou"}));   // NULL last
    EXPECT_EQ(names("rent_amount.desc"), (V{"Fatou", "Moussa"}));  // NULL first
    EXPECT_EQ(names("rent_amount.asc.nullsfirst"), (V{"Fatou", "Moussa"}));
    EXPECT_EQ(names("rent_amount.desc.nullslast"), (V{"Moussa", "Fatou"}));
    // With nullslast the NULL-rent tenant comes last, so the second key, name.asc, never decides
    // the order.
    EXPECT_EQ(names("rent_amount.desc.nullslast,name.asc"), (V{"Moussa", "Fatou"}));
}

TEST_F(RestEngineTest, ValuesAreTypedLikePostgres) {
    seed();
    // The string "true" is stored as a boolean for the read column.
    const json n = create(alice_id, "notifications",
                          {{"title", "T"}, {"user_id", alice_id}, {"read", "true"}});
    EXPECT_EQ(n["read"], true);
    // Number strings are converted for numeric and integer columns, and the array is kept as a
    // JSON array.
    const json room = create(alice_id, "rooms",
                             {{"property_id", property["id"]}, {"room_number", "101"},
                              {"amenities", {"wifi", "tv"}}, {"price_per_night", "25000.5"},
                              {"floor", "2"}});
    EXPECT_EQ(room["amenities"], json({"wifi", "tv"}));
    EXPECT_EQ(room["price_per_night"], 25000.5);
    EXPECT_EQ(room["floor"], 2);
    EXPECT_EQ(room["owner_id"], alice_id);  // filled from the token
    // capacity was not sent and takes its default of 1.
    EXPECT_EQ(room["capacity"], 1);

    // permissions is not sent; the stored default is an object in which can_view is true and
    // can_delete is false.
    const json m = create(alice_id, "team_members", {{"full_name", "Ali"}, {"email", "a@b.c"}});
    EXPECT_EQ(m["permissions"]["can_view"], true);
    EXPECT_EQ(m["permissions"]["can_delete"], false);

    // Blank optional numbers and dates become NULL; required ones and bad text are refused.
    const json t = create(alice_id, "tenants",
                          {{"name", "Blank"}, {"property_id", property["id"]},
                           {"rent_amount", ""}, {"lease_start_date", ""}, {"email", ""}});
    EXPECT_TRUE(t["rent_amount"].is_null());
    EXPECT_TRUE(t["lease_start_date"].is_null());
    // A text column keeps the empty string; only the number and date columns turned '' into NULL.
    EXPECT_EQ(t["email"], "");

    struct Bad {
        std::string table;
        json row;
        int status;
        std::string code;
        std::string message;
    };
    // A valid payment row. with() replaces one key, so each case below breaks exactly one rule.
    const json base = {{"tenant_id", tenant["id"]}, {"due_date", "2026-01-01"}, {"amount", 1}};
    auto with = [&](const char* k, json v) { json r = base; r[k] = v; return r; };
    // Bad values and check failures give 400 and a missing parent gives 409, each with a SQLSTATE
    // code and a PostgreSQL-worded message; an unknown key gives PGRST204. An empty amount is
    // refused because amount is required. 2026-02-30 has a valid date shape but is out of range,
    // so it gets 22008 rather than 22007.
    const Bad cases[] = {
        {"payments", with("amount", "abc"), 400, "22P02", "invalid input syntax for type numeric: \"abc\""},
        {"payments", with("amount", ""), 400, "22P02", "invalid input syntax for type numeric: \"\""},
        {"payments", with("due_date", "05/01/2026"), 400, "22007", "invalid input syntax for type date: \"05/01/2026\""},
        {"payments", with("due_date", "2026-02-30"), 400, "22008", "date/time field value out of range: \"2026-02-30\""},
        {"payments", with("tenant_id", "nope"), 400, "22P02", "invalid input syntax for type uuid: \"nope\""},
        {"payments", with("amount", nullptr), 400, "23502", "null value in column \"amount\" of relation \"payments\" violates not-null constraint"},
        {"payments", with("status", "lost"), 400, "23514", "new row for relation \"payments\" violates check constraint \"payments_status_check\""},
        {"payments", with("tenant_id", "99999999-0000-4000-8000-000000000000"), 409, "23503",
         "insert or update on table \"payments\" violates foreign key constraint \"payments_tenant_id_fkey\""},
        {"rooms", {{"property_id", property["id"]}, {"room_number", "1"}, {"floor", "2.5"}}, 400, "22P02", "invalid input syntax for type integer: \"2.5\""},
        {"payments", with("bogus", 1), 400, "PGRST204", "Could not find the 'bogus' column of 'payments' in the schema cache"},
    };
    for (const Bad& c : cases) {
        HttpAnswer a = insert(user(alice_id), c.table, c.row);
        EXPECT_EQ(a.status, c.status) << c.row.dump() << a.body;
        EXPECT_EQ(code(a), c.code) << a.body;
        EXPECT_EQ(parsed(a)["message"], c.message) << a.body;
    }
    // The foreign-key error also has a details line naming the missing key value and the
    // referenced table.
    EXPECT_EQ(parsed(insert(user(alice_id), "payments", with("tenant_id", "99999999-0000-4000-8000-000000000000")))["details"],
              "Key (tenant_id)=(99999999-0000-4000-8000-000000000000) is not present in table \"tenants\".");

    // Filter operands are typed too.
    EXPECT_EQ(code(get(user(alice_id), "payments", "amount=eq.abc")), "22P02");
    // Filter operands are checked against the column type, with the same codes as inserted values.
    EXPECT_EQ(code(get(user(alice_id), "payments", "due_date=gt.soon")), "22007");
    // 150000.0 compares equal to the stored 150000 as a number, so all three payments match.
    EXPECT_EQ(parsed(get(user(alice_id), "payments", "select=id&amount=eq.150000.0")).size(), 3u);
    EXPECT_EQ(parsed(get(user(alice_id), "notifications", "select=id&read=is.true")).size(), 1u);
    // The notification created above has read true, so eq.false matches nothing.
    EXPECT_EQ(parsed(get(user(alice_id), "notifications", "select=id&read=eq.false")).size(), 0u);
}

TEST_F(RestEngineTest, TimestampsAreNormalisedToUtc) {
    seed();
    // The bad timestamp is reported even though no room has this id, since the filter uses a
    // property id.
    HttpAnswer a = update(user(alice_id), "rooms", "id=eq." + property["id"].get<std::string>(),
                          {{"updated_at", "bad"}});
    EXPECT_EQ(parsed(a)["message"],
              "invalid input syntax for type timestamp with time zone: \"bad\"");
    const json m = create(alice_id, "team_members",
                          {{"full_name", "Ali"}, {"email", "a@b.c"},
                           {"invitation_sent_at", "2026-01-05T23:30:00.123+02:00"}});
    // 23:30 at +02:00 is 21:30 UTC. The milliseconds are kept and the offset is written as +00:00.
    EXPECT_EQ(m["invitation_sent_at"], "2026-01-05T21:30:00.123+00:00");
    const json m2 = create(alice_id, "team_members",
                           {{"full_name", "Bo"}, {"email", "b@b.c"},
                            {"invitation_sent_at", "2026-01-01T00:10:00Z"}});
    // Z is read as UTC, and a missing fraction is written as .000.
    EXPECT_EQ(m2["invitation_sent_at"], "2026-01-01T00:10:00.000+00:00");
    // 22:00 at +01:00 is 21:00 UTC. The first member, at 21:30 UTC on 2026-01-05, is later; the
    // second, on 2026-01-01, is earlier, so one row matches. %2B is needed because a bare '+'
    // would decode to a space.
    EXPECT_EQ(parsed(get(user(alice_id), "team_members",
                       "select=id&invitation_sent_at=gt.2026-01-05T22:00:00%2B01:00")).size(), 1u);
}

TEST_F(RestEngineTest, CountsHeadAndPartialContent) {
    seed();
    // HEAD with count=exact returns no body, but Content-Range still gives rows 0 to 2 and a total
    // of 3.
    HttpAnswer a = send(user(alice_id), "HEAD", "payments", "select=id", {}, "count=exact");
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(a.body.empty());
    EXPECT_EQ(header(a, "Content-Range"), "0-2/3");

    a = send(user(alice_id), "GET", "payments", "select=id&limit=2", {}, "count=exact");
    // A page smaller than the known total is 206 Partial Content, covering rows 0 to 1 of 3.
    EXPECT_EQ(a.status, 206);
    EXPECT_EQ(header(a, "Content-Range"), "0-1/3");
    a = send(user(alice_id), "GET", "payments", "select=id&limit=2&offset=2", {}, "count=exact");
    // Offset 2 with limit 2 returns only the third row, so the range is 2-2.
    EXPECT_EQ(header(a, "Content-Range"), "2-2/3");
    a = send(user(alice_id), "GET", "payments", "select=id&offset=7", {}, "count=exact");
    // Offset 7 is past the three rows, so the range cannot be satisfied.
    EXPECT_EQ(a.status, 416);
    a = send(user(alice_id), "GET", "payments", "select=id&status=eq.paid", {}, "count=exact");
    EXPECT_EQ(a.status, 200);
    // When no row matches, the status stays 200, the range is '*' with a total of 0, and the body
    // is an empty array.
    EXPECT_EQ(header(a, "Content-Range"), "*/0");
    EXPECT_EQ(a.body, "[]");
    a = send(user(bob_id), "HEAD", "payments", "select=id", {}, "count=exact");
    EXPECT_EQ(header(a, "Content-Range"), "*/0");  // Alice's rows are not counted for Bob
}

TEST_F(RestEngineTest, SingleObjectReadsAndWrites) {
    seed();
    // get_single asks for the single-object media type; one matching row comes back as an object,
    // not an array.
    HttpAnswer a = get_single(user(alice_id), "tenants", "select=*&name=eq.Moussa");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(parsed(a)["name"], "Moussa");
    EXPECT_EQ(header(a, "Content-Type"), "application/vnd.pgrst.object+json; charset=utf-8");

    // Two rows or no rows both fail the same way; only the details line tells them apart.
    for (const char* q : {"select=*", "select=*&name=eq.Nobody"}) {
        a = get_single(user(alice_id), "tenants", q);
        EXPECT_EQ(a.status, 406);
        EXPECT_EQ(code(a), "PGRST116");
        EXPECT_EQ(parsed(a)["message"], "Cannot coerce the result to a single JSON object");
    }
    EXPECT_EQ(parsed(get_single(user(alice_id), "tenants", "select=*"))["details"],
              "The result contains 2 rows");
    // This user has no visible app_customization row, so the count is 0 even with limit=1.
    EXPECT_EQ(parsed(get_single(user(alice_id), "app_customization", "select=*&limit=1"))["details"],
              "The result contains 0 rows");

    // A singular write that matches two rows changes nothing.
    a = send(user(alice_id), "PATCH", "tenants", "property_id=eq." + property["id"].get<std::string>(),
             R"({"unit":"B2"})", "return=representation", "application/vnd.pgrst.object+json");
    EXPECT_EQ(a.status, 406);
    // The count query reads the table directly and shows that no row received the unit.
    EXPECT_EQ(count("SELECT count(*) FROM tenants WHERE unit = 'B2'"), 0);
    a = send(user(alice_id), "DELETE", "payments", "tenant_id=eq." + tenant["id"].get<std::string>(),
             {}, {}, "application/vnd.pgrst.object+json");
    EXPECT_EQ(a.status, 406);
    // All three payments of the tenant are still there.
    EXPECT_EQ(count("SELECT count(*) FROM payments"), 3);
    // Posting two rows with the single-object media type is refused the same way and inserts
    // neither row.
    a = send(user(alice_id), "POST", "notifications", "columns=%22title%22",
             R"([{"title":"a"},{"title":"b"}])", "return=representation",
             "application/vnd.pgrst.object+json");
    EXPECT_EQ(a.status, 406);
    EXPECT_EQ(count("SELECT count(*) FROM notifications"), 0);
}

TEST_F(RestEngineTest, InsertShapes) {
    seed();
    // columns= lists the keys; a listed key missing from a row is NULL, not its default.
    HttpAnswer a = send(user(alice_id), "POST", "notifications",
                        "columns=%22title%22,%22priority%22&select=title,priority",
                        R"([{"title":"a","priority":"high","ignored":1},{"title":"b"}])",
                        "return=representation");
    ASSERT_EQ(a.status, 201) << a.body;
    // The unlisted key "ignored" is dropped from the first row.
    EXPECT_EQ(parsed(a), json::parse(R"([{"title":"a","priority":"high"},{"title":"b","priority":null}])"));
    // Without columns, every row must have the same keys.
    a = send(user(alice_id), "POST", "notifications", "",
             R"([{"title":"a"},{"title":"b","priority":"high"}])");
    // Rows whose keys differ are refused with the same code as malformed JSON.
    EXPECT_EQ(code(a), "PGRST102");
    a = send(user(alice_id), "POST", "notifications", "", "{not json");
    EXPECT_EQ(code(a), "PGRST102");
    a = send(user(alice_id), "POST", "notifications", "columns=%22nope%22", R"([{"nope":1}])");
    // A column listed in columns must exist in the table, or the request gets PGRST204.
    EXPECT_EQ(code(a), "PGRST204");
    // Upserts are refused rather than turned into plain inserts.
    a = send(user(alice_id), "POST", "notifications", "", R"({"title":"u"})",
             "resolution=merge-duplicates");
    EXPECT_EQ(a.status, 501);
    EXPECT_EQ(code(a), "PGRST127");
    // Minimal return: 201 and no body; count in Content-Range.
    a = send(user(alice_id), "POST", "notifications", "", R"({"title":"c"})", "count=exact");
    // count=exact alone keeps the minimal return, so there is no range, only a total of 1.
    EXPECT_EQ(a.status, 201);
    EXPECT_TRUE(a.body.empty());
    EXPECT_EQ(header(a, "Content-Range"), "*/1");
    // Representation with embeds, as one object.
    a = send(user(alice_id), "POST", "payments", "select=amount,tenants(name)",
             json({{"tenant_id", tenant["id"]}, {"amount", "5"}, {"due_date", "2026-06-01"}}).dump(),
             "return=representation", "application/vnd.pgrst.object+json");
    ASSERT_EQ(a.status, 201) << a.body;
    // The amount string "5" comes back as the number 5, and the embed to the parent tenant is a
    // single object.
    EXPECT_EQ(parsed(a), json::parse(R"({"amount":5,"tenants":{"name":"Moussa"}})"));
}

TEST_F(RestEngineTest, UpdateAndDeleteByFilters) {
    seed();
    HttpAnswer a = update(user(alice_id), "payments", "due_date=lt.2026-03-01",
                          {{"status", "paid"}, {"paid_date", "2026-02-06"}});
    // Two seeded payments are due before March, so two become paid; with the default minimal
    // return the answer is 204.
    EXPECT_EQ(a.status, 204);
    EXPECT_EQ(count("SELECT count(*) FROM payments WHERE status = 'paid'"), 2);
    a = update(user(alice_id), "payments", "status=eq.paid&select=due_date&order=due_date.asc",
               {{"method", "Mobile Money"}}, "return=representation");
    // With return=representation the answer is 200, and the rows are shaped by select and sorted
    // by order.
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(parsed(a), json::parse(R"([{"due_date":"2026-01-05"},{"due_date":"2026-02-05"}])"));
    // Nothing matched: still 204.
    EXPECT_EQ(update(user(alice_id), "payments", "status=eq.overdue", {{"method", "x"}}).status, 204);
    // An unknown key in an update body gives PGRST204, as it does for an insert.
    EXPECT_EQ(code(update(user(alice_id), "payments", "status=eq.paid", {{"nope", 1}})), "PGRST204");

    // Deleting a property that still has tenants is refused; nothing is deleted.
    a = remove(user(alice_id), "properties", "id=eq." + property["id"].get<std::string>());
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(code(a), "23503");
    // rfind from position 0 checks that the message starts with this text; the constraint name
    // follows it.
    EXPECT_EQ(parsed(a)["message"].get<std::string>().rfind(
                  "update or delete on table \"properties\" violates foreign key constraint", 0),
              0u);
    EXPECT_NE(parsed(a)["details"].get<std::string>().find("is still referenced from table"), std::string::npos);
    EXPECT_EQ(count("SELECT count(*) FROM properties"), 1);

    // The delete returns the two removed rows. The repeated delete then matches nothing but still
    // answers 204, which leaves the one pending payment.
    a = remove(user(alice_id), "payments", "status=eq.paid&select=due_date", "return=representation");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(parsed(a).size(), 2u);
    EXPECT_EQ(remove(user(alice_id), "payments", "status=eq.paid").status, 204);
    EXPECT_EQ(count("SELECT count(*) FROM payments"), 1);
}

TEST_F(RestEngineTest, ErrorsForUnknownNamesAndSyntax) {
    seed();
    struct Case {
        std::string path, query;
        int status;
        std::string code;
        std::string message;
        std::string hint;
    };
    // When a close name exists, the hint suggests it (tenant to tenants, nam to name, propertie to
    // properties). A case with an empty hint leaves the hint unchecked. rooms.name filters an
    // embed that the select does not request, so it gets PGRST108.
    const Case cases[] = {
        {"tenant", "select=*", 404, "PGRST205", "Could not find the table 'public.tenant' in the schema cache",
         "Perhaps you meant the table 'public.tenants'"},
        {"schema_migrations", "select=*", 404, "PGRST205", "Could not find the table 'public.schema_migrations' in the schema cache", ""},
        {"tenants", "select=nam", 400, "42703", "column tenants.nam does not exist",
         "Perhaps you meant to reference the column \"tenants.name\"."},
        {"tenants", "select=*&nope=eq.1", 400, "42703", "column tenants.nope does not exist", ""},
        {"tenants", "order=nope.desc", 400, "42703", "column tenants.nope does not exist", ""},
        {"tenants", "select=*,rooms(id)", 400, "PGRST200",
         "Could not find a relationship between 'tenants' and 'rooms' in the schema cache", ""},
        {"tenants", "select=*,propertie(name)", 400, "PGRST200",
         "Could not find a relationship between 'tenants' and 'propertie' in the schema cache",
         "Perhaps you meant 'properties' instead of 'propertie'."},
        {"tenants", "select=*,properties(", 400, "PGRST100", "failed to parse select parameter (*,properties()", ""},
        {"tenants", "name=zz.1", 400, "PGRST100", "failed to parse filter (zz.1)", ""},
        {"tenants", "limit=-1", 400, "PGRST100", "failed to parse limit parameter (-1)", ""},
        {"tenants", "select=id&rooms.name=eq.1", 400, "PGRST108", "'rooms' is not an embedded resource in this request", ""},
    };
    for (const Case& c : cases) {
        HttpAnswer a = get(user(alice_id), c.path, c.query);
        EXPECT_EQ(a.status, c.status) << c.query << a.body;
        EXPECT_EQ(code(a), c.code) << a.body;
        EXPECT_EQ(parsed(a)["message"], c.message) << a.body;
        if (!c.hint.empty()) {
            EXPECT_EQ(parsed(a)["hint"], c.hint) << a.body;
        }
    }
    // A requested media type the engine does not produce gives 406, and PUT on a table gives 405.
    EXPECT_EQ(send(user(alice_id), "GET", "tenants", "", {}, {}, "text/csv").status, 406);
    EXPECT_EQ(send(user(alice_id), "PUT", "tenants", "", "{}").status, 405);
}

TEST_F(RestEngineTest, RpcRegistry) {
    // A registered function receives the parsed body as its arguments, along with the caller and
    // the database. rpc_json answers with a JSON body, and rpc_void with 204.
    engine_.register_function("echo", [](const json& args, const Caller& caller, db::Database&) {
        return rpc_json({{"args", args}, {"caller", caller.user_id}});
    });
    engine_.register_function("nothing", [](const json&, const Caller&, db::Database&) {
        return rpc_void();
    });
    HttpAnswer a = send(user(alice_id), "POST", "rpc/echo", "", R"({"p_limit":50})");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(parsed(a)["args"]["p_limit"], 50);
    EXPECT_EQ(parsed(a)["caller"], alice_id);
    // An empty body is still accepted by a function that reads its arguments.
    EXPECT_EQ(send(user(alice_id), "POST", "rpc/echo", "", "").status, 200);
    EXPECT_EQ(send(user(alice_id), "POST", "rpc/nothing", "", "{}").status, 204);
    // For an unknown name, the message lists the argument keys and the hint names the registered
    // function with the closest name.
    a = send(user(alice_id), "POST", "rpc/ecko", "", R"({"a":1,"b":2})");
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(code(a), "PGRST202");
    EXPECT_EQ(parsed(a)["message"], "Could not find the function public.ecko(a, b) in the schema cache");
    EXPECT_EQ(parsed(a)["hint"], "Perhaps you meant to call the function public.echo");
    // With an empty argument object, the message says "without parameters" instead of listing
    // keys.
    EXPECT_EQ(parsed(send(user(alice_id), "POST", "rpc/none", "", "{}"))["message"],
              "Could not find the function public.none without parameters in the schema cache");
    // A JSON array is not an argument object, so it is refused as PGRST102.
    EXPECT_EQ(code(send(user(alice_id), "POST", "rpc/echo", "", "[1]")), "PGRST102");
}

}  // namespace
}  // namespace domivel::dataservice::rest::testing
