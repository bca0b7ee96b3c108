/*
 * Checks the SQL QueryCompiler builds from a parsed query string, without running it, against a
 * migrated in-memory database that has the SQL functions registered so every statement can be
 * prepared. The fixture reads the schema Catalogue and the standard AccessRules once; read
 * compiles one table for one Caller, and error reduces a RestError to its code. Cases match
 * ordered SQL fragments and the exact positional parameter list, showing that the caller's row
 * rule, filters, aliases, ordering, paging and embeds all become ?N parameters, never inline text.
 */
#include "rest/query_compiler.hpp"
#include "rest/rest_error.hpp"
#include "rest/sql_functions.hpp"
#include "schema/public_migrations.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::rest {
namespace {

const Caller alice{Caller::Role::authenticated, "u1", "a@b.c"};
const Caller service{Caller::Role::service_role, "", ""};
const Caller nobody{};

class QueryCompilerTest : public ::testing::Test {
protected:
    QueryCompilerTest()
        : db_(make_db()), catalogue_(schema::Catalogue::read(db_)), rules_(AccessRules::standard()) {}
    static db::Database make_db() {
        db::Database db = db::Database::open_in_memory();
        schema::apply_public_migrations(db);
        register_sql_functions(db);
        return db;
    }
    // total false puts count(*) and NULL next to the array (first case); with true a count
    // subquery over the filtered table appears instead (TotalsAndServiceRole).
    CompiledSql read(const Caller& caller, const std::string& table, const std::string& query,
                     bool total = false) {
        QueryCompiler compiler(catalogue_, rules_, caller);
        return compiler.read(*catalogue_.table(table), parse_query_string(query), true, total);
    }
    std::string error(const Caller& caller, const std::string& table, const std::string& query) {
        try {
            read(caller, table, query);
        } catch (const RestError& e) {
            return e.code;
        }
        return "ok";
    }
    db::Database db_;
    schema::Catalogue catalogue_;
    AccessRules rules_;
};

TEST_F(QueryCompilerTest, QueriesBecomeOneParameterisedStatement) {
    struct Case {
        std::string table, query;
        std::vector<std::string> fragments;  // must all appear, in this order
        std::vector<db::Value> params;
    };
    using V = db::Value;
    // The row rule binds the caller id "u1" as ?1, so filter values start at ?2; an alias key is
    // bound first and pushes the rule to ?2. Descending order puts NULLS FIRST and ascending NULLS
    // LAST. A to-one embed repeats the child's rule with ?1, takes one row and falls back to
    // 'null'; a to-many embed becomes a domivel_json_array subquery.
    const Case cases[] = {
        {"tenants", "select=id,name&name=eq.Awa",
         {"SELECT domivel_json_array(o), count(*), NULL FROM (SELECT json_object('id', t0.\"id\", "
          "'name', t0.\"name\") AS o FROM \"tenants\" AS t0 WHERE (t0.\"user_id\" = ?1) AND t0.\"name\" = ?2)"},
         {V("u1"), V("Awa")}},
        {"payments", "select=amount&amount=gte.100&order=due_date.desc,id&limit=5&offset=10",
         {"t0.\"amount\" >= ?2", "ORDER BY t0.\"due_date\" DESC NULLS FIRST, t0.\"id\" ASC NULLS LAST",
          "LIMIT ?3 OFFSET ?4"},
         {V("u1"), V(std::int64_t{100}), V(std::int64_t{5}), V(std::int64_t{10})}},
        {"payments", "select=*,tenants(name)",
         {"domivel_json_members(json_object('id', t0.\"id\"", "'tenants', coalesce((SELECT json_object('name', t1.\"name\") "
          "FROM \"tenants\" AS t1 WHERE t1.\"id\" = t0.\"tenant_id\" AND (t1.\"user_id\" = ?1) LIMIT 1), 'null'))"},
         {V("u1")}},
        {"properties", "select=tenants(id)",
         {"domivel_json_members(json_object(), 'tenants', (SELECT domivel_json_array(o) FROM "
          "(SELECT json_object('id', t1.\"id\") AS o FROM \"tenants\" AS t1 WHERE t1.\"property_id\" = t0.\"id\""},
         {V("u1")}},
        {"notifications", "select=read&read=is.false&title=not.in.(a,b)",
         {"json(CASE WHEN t0.\"read\" IS NULL THEN NULL WHEN t0.\"read\" THEN 'true' ELSE 'false' END)",
          "t0.\"read\" IS FALSE AND NOT (t0.\"title\" IN (?2, ?3))"},
         {V("u1"), V("a"), V("b")}},
        {"tenants", "select=x:name&name=ilike.*du*",
         {"json_object(?1, t0.\"name\")", "(t0.\"user_id\" = ?2)", "domivel_ilike(t0.\"name\", ?3)"},
         {V("x"), V("u1"), V("%du%")}},
        {"rooms", "select=id&or=(floor.gt.2,status.eq.available)",
         {"(t0.\"floor\" > ?2 OR t0.\"status\" = ?3)"},
         {V("u1"), V(std::int64_t{2}), V("available")}},
        // An injection attempt is a value like any other.
        {"tenants", "select=id&name=eq.x'%3B+DROP+TABLE+tenants%3B--",
         {"t0.\"name\" = ?2"},
         {V("u1"), V("x'; DROP TABLE tenants;--")}},
    };
    for (const Case& c : cases) {
        const CompiledSql compiled = read(alice, c.table, c.query);
        std::size_t at = 0;
        for (const auto& fragment : c.fragments) {
            // The search resumes after the previous match, so fragments must appear in the listed
            // order.
            const auto found = compiled.sql.find(fragment, at);
            ASSERT_NE(found, std::string::npos) << c.query << "\n  wanted: " << fragment
                                                << "\n  in: " << compiled.sql;
            at = found + fragment.size();
        }
        EXPECT_EQ(compiled.params, c.params) << c.query;
        // Every statement prepares.
        EXPECT_NO_THROW(db_.prepare(compiled.sql)) << compiled.sql;
    }
}

TEST_F(QueryCompilerTest, TotalsAndServiceRole) {
    // The service role's rule compiles to WHERE 1 and binds no caller id, so the status value is
    // ?1.
    CompiledSql c = read(service, "payments", "select=id&status=eq.paid", true);
    EXPECT_NE(c.sql.find("(SELECT count(*) FROM \"payments\" AS t0 WHERE 1 AND t0.\"status\" = ?1)"),
              std::string::npos)
        << c.sql;
    EXPECT_EQ(c.params, std::vector<db::Value>{db::Value("paid")});
}

TEST_F(QueryCompilerTest, ErrorsBeforeAnySql) {
    struct Case {
        const Caller& caller;
        std::string table, query, code;
    };
    // 42703 names an unknown column, PGRST200 an embed with no usable relationship or a bad hint,
    // PGRST108 a filter on a resource not embedded, 22P02 text that does not parse as a number or
    // UUID, and 42501 any anonymous read.
    const Case cases[] = {
        {alice, "tenants", "select=nope", "42703"},
        {alice, "tenants", "nope=eq.1", "42703"},
        {alice, "tenants", "order=nope", "42703"},
        {alice, "tenants", "select=*,rooms(*)", "PGRST200"},
        {alice, "tenants", "select=*,users(*)", "PGRST200"},
        {alice, "tenants", "select=*,properties!nope(*)", "PGRST200"},
        {alice, "tenants", "select=id&properties.name=eq.x", "PGRST108"},
        {alice, "tenants", "rent_amount=gt.lots", "22P02"},
        {alice, "tenants", "id=eq.42", "22P02"},
        {nobody, "tenants", "select=id", "42501"},
        {nobody, "subscription_plans", "select=id", "42501"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.caller, c.table, c.query), c.code) << c.query;
}

// transfers references properties twice, so the plain embed fails with status 300 and PGRST201;
// the !from_id hint picks that key for the join.
TEST_F(QueryCompilerTest, AmbiguousEmbedsNeedAHint) {
    // Two keys from the same table to the same parent make an embed ambiguous.
    db_.exec("CREATE TABLE transfers (id uuid PRIMARY KEY, user_id uuid, "
             "from_id uuid REFERENCES properties (id), to_id uuid REFERENCES properties (id))");
    const schema::Catalogue catalogue = schema::Catalogue::read(db_);
    TableRules transfers{"transfers", "1", {}, {}, {}, {}, {}, {}};
    std::vector<TableRules> tables = AccessRules::standard().tables();
    tables.push_back(transfers);
    const AccessRules rules(tables);
    QueryCompiler compiler(catalogue, rules, alice);
    const schema::Table& table = *catalogue.table("transfers");
    try {
        compiler.read(table, parse_query_string("select=*,properties(name)"), true, false);
        FAIL();
    } catch (const RestError& e) {
        EXPECT_EQ(e.status, 300);
        EXPECT_EQ(e.code, "PGRST201");
    }
    const CompiledSql c =
        compiler.read(table, parse_query_string("select=from:properties!from_id(name)"), true, false);
    EXPECT_NE(c.sql.find("t1.\"id\" = t0.\"from_id\""), std::string::npos) << c.sql;
}

}  // namespace
}  // namespace domivel::dataservice::rest
