/*
 * Tests the PostgreSQL-style value parsers and the registered SQL functions directly, without an
 * engine. Each parser returns a value or throws RestError carrying a PostgreSQL SQLSTATE, which
 * code_of turns into a string so bad inputs can be listed in tables. value_from_json is tried once
 * per schema column type, like_match is run against one table of like and ilike expectations, and
 * the JSON functions run as SQL on a fresh in-memory database after register_sql_functions.
 */
#include "rest/pg_values.hpp"
#include "rest/rest_error.hpp"
#include "rest/sql_functions.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::rest {
namespace {

// Returns the RestError code f throws, or "ok" when it returns; any other exception escapes and
// fails the test.
template <class F>
std::string code_of(F&& f) {
    try {
        f();
    } catch (const RestError& e) {
        return e.code;
    }
    return "ok";
}

TEST(PgValues, Numeric) {
    EXPECT_EQ(parse_numeric("150000"), db::Value(std::int64_t{150000}));
    EXPECT_EQ(parse_numeric(" -2.5 "), db::Value(-2.5));
    EXPECT_EQ(parse_numeric("+1e3"), db::Value(1000.0));
    EXPECT_EQ(parse_numeric(".5"), db::Value(0.5));
    // Twenty digits exceed the int64 range, so the value falls back to a double (1e20) rather than
    // failing.
    EXPECT_EQ(parse_numeric("99999999999999999999"), db::Value(1e20));
    for (const char* bad : {"abc", "", " ", "1,5", "1e", "--1", "1.2.3", "0x10", "NaN"}) {
        EXPECT_EQ(code_of([&] { parse_numeric(bad); }), "22P02") << bad;
    }
    // Well-formed but too large for a double gives 22003 (out of range); malformed text gives
    // 22P02.
    EXPECT_EQ(code_of([] { parse_numeric("1e999"); }), "22003");
}

TEST(PgValues, IntegerBooleanUuid) {
    EXPECT_EQ(parse_integer(" 42 "), 42);
    EXPECT_EQ(parse_integer("+7"), 7);
    EXPECT_EQ(code_of([] { parse_integer("2.5"); }), "22P02");
    EXPECT_EQ(code_of([] { parse_integer("99999999999999999999"); }), "22003");
    EXPECT_TRUE(parse_boolean("TRUE"));
    EXPECT_TRUE(parse_boolean("on"));
    EXPECT_FALSE(parse_boolean("f"));
    EXPECT_EQ(code_of([] { parse_boolean("maybe"); }), "22P02");
    // Output is lowercase and hyphenated; braces and missing hyphens are accepted on input. The
    // bad cases have 35 hex digits, a doubled hyphen, a leading hyphen and a non-hex g.
    EXPECT_EQ(parse_uuid("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    EXPECT_EQ(parse_uuid("{a0eebc999c0b4ef8bb6d6bb9bd380a11}"), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    for (const char* bad : {"", "nope", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a1", "a0eebc99--9c0b-4ef8-bb6d-6bb9bd380a11",
                            "-a0eebc999c0b4ef8bb6d6bb9bd380a11", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a1g"}) {
        EXPECT_EQ(code_of([&] { parse_uuid(bad); }), "22P02") << bad;
    }
}

TEST(PgValues, DatesAndTimestamps) {
    EXPECT_EQ(parse_date("2024-02-29"), "2024-02-29");
    // A time part is accepted and dropped.
    EXPECT_EQ(parse_date("2026-05-01T10:00:00Z"), "2026-05-01");
    // 22008 when the shape is right but the day does not exist (2023 is no leap year, month 13);
    // 22007 when the shape is wrong.
    EXPECT_EQ(code_of([] { parse_date("2023-02-29"); }), "22008");
    EXPECT_EQ(code_of([] { parse_date("2026-13-01"); }), "22008");
    EXPECT_EQ(code_of([] { parse_date("01/05/2026"); }), "22007");
    EXPECT_EQ(code_of([] { parse_date("2026-5-1"); }), "22007");
    EXPECT_EQ(code_of([] { parse_date(""); }), "22007");

    // Output is always UTC with exactly three fractional digits: .123456 becomes .123, and 01:00
    // at +02:00 becomes 23:00 the day before.
    EXPECT_EQ(parse_timestamptz("2026-01-05T10:20:30.123456Z"), "2026-01-05T10:20:30.123+00:00");
    EXPECT_EQ(parse_timestamptz("2026-01-01T01:00:00+02:00"), "2025-12-31T23:00:00.000+00:00");
    // A space separator and an hour-only offset: 23:30 at -01 is 00:30 UTC, which lands on leap
    // day 2024-02-29.
    EXPECT_EQ(parse_timestamptz("2024-02-28 23:30-01"), "2024-02-29T00:30:00.000+00:00");
    EXPECT_EQ(parse_timestamptz("2026-03-01"), "2026-03-01T00:00:00.000+00:00");
    // An offset without a colon: 05:06:07.1 minus 5h30 is 23:36:07.100 on the previous day.
    EXPECT_EQ(parse_timestamptz("2026-03-01T05:06:07.1+0530"), "2026-02-28T23:36:07.100+00:00");
    EXPECT_EQ(code_of([] { parse_timestamptz("2026-03-01T25:00:00Z"); }), "22008");
    EXPECT_EQ(code_of([] { parse_timestamptz("yesterday"); }), "22007");
    EXPECT_EQ(code_of([] { parse_timestamptz("2026-03-01T10:00:00Zjunk"); }), "22007");
}

TEST(PgValues, JsonBodiesPerColumnType) {
    using schema::ColumnType;
    auto column = [](ColumnType type, bool not_null = false) {
        schema::Column c;
        c.name = "c";
        c.type = type;
        c.not_null = not_null;
        return c;
    };
    using nlohmann::json;
    EXPECT_EQ(value_from_json(column(ColumnType::numeric), json("12.5")), db::Value(12.5));
    EXPECT_EQ(value_from_json(column(ColumnType::numeric), json(3)), db::Value(std::int64_t{3}));
    // An empty string gives NULL for a nullable numeric column, while a not-null column rejects
    // it.
    EXPECT_EQ(value_from_json(column(ColumnType::numeric), json("")), db::Value(nullptr));
    EXPECT_EQ(code_of([&] { value_from_json(column(ColumnType::numeric, true), json("")); }), "22P02");
    EXPECT_EQ(code_of([&] { value_from_json(column(ColumnType::numeric), json(true)); }), "22P02");
    // 2.0 is accepted as the integer 2; 2.5 is refused.
    EXPECT_EQ(value_from_json(column(ColumnType::integer), json(2.0)), db::Value(std::int64_t{2}));
    EXPECT_EQ(code_of([&] { value_from_json(column(ColumnType::integer), json(2.5)); }), "22P02");
    // Booleans are stored as the integers 0 and 1.
    EXPECT_EQ(value_from_json(column(ColumnType::boolean), json(false)), db::Value(std::int64_t{0}));
    EXPECT_EQ(value_from_json(column(ColumnType::text), json(12)), db::Value(std::string("12")));
    EXPECT_EQ(value_from_json(column(ColumnType::text), json("")), db::Value(std::string("")));
    // jsonb is stored as compact text with keys sorted: {"b":1,"a":[true]} becomes
    // {"a":[true],"b":1}.
    EXPECT_EQ(value_from_json(column(ColumnType::jsonb), json::parse(R"({"b":1,"a":[true]})")),
              db::Value(std::string(R"({"a":[true],"b":1})")));
    EXPECT_EQ(value_from_json(column(ColumnType::jsonb), json("x")), db::Value(std::string("\"x\"")));
    EXPECT_EQ(value_from_json(column(ColumnType::uuid), json(nullptr)), db::Value(nullptr));
}

TEST(LikeMatching, PostgresRules) {
    struct Case {
        const char* value;
        const char* pattern;
        bool like, ilike;
    };
    const Case cases[] = {
        {"Dupont", "%dupont%", false, true},
        {"Dupont", "Dup%", true, true},
        {"Dupont", "D_pont", true, true},
        {"Dupont", "D_p", false, false},
        {"ÉLODIE", "élo%", false, true},
        {"Œuvre", "œ%", false, true},
        {"100%", "100\\%", true, true},
        {"1000", "100\\%", false, false},
        {"a_b", "a\\_b", true, true},
        {"axb", "a\\_b", false, false},
        {"", "%", true, true},
        {"abc", "", false, false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "%a%a%a%a%a%a%a%a%a%a%c", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(like_match(c.value, c.pattern, false), c.like) << c.value << " " << c.pattern;
        EXPECT_EQ(like_match(c.value, c.pattern, true), c.ilike) << c.value << " " << c.pattern;
    }
}

TEST(JsonFunctions, MembersAndArraysSpliceJsonText) {
    db::Database db = db::Database::open_in_memory();
    register_sql_functions(db);
    auto scalar = [&](std::string_view sql) {
        db::Statement s = db.prepare(sql);
        s.step();
        return std::string(s.column_text(0));
    };
    EXPECT_EQ(scalar("SELECT domivel_json_members(json_object('a', 1), 'b', '{\"x\":[1]}', 'q\"\n', NULL)"),
              R"({"a":1,"b":{"x":[1]},"q\"\u000a":null})");
    EXPECT_EQ(scalar("SELECT domivel_json_members(json_object(), 'b', 'true')"), R"({"b":true})");
    // An aggregate over no rows gives "[]" rather than NULL.
    EXPECT_EQ(scalar("SELECT domivel_json_array(o) FROM (SELECT 1 AS o WHERE 0)"), "[]");
    // Rows are joined in the order the subquery delivers them: 3, 2, 1.
    EXPECT_EQ(scalar("SELECT domivel_json_array(o) FROM (SELECT value AS o FROM json_each('[3,1,2]') "
                     "ORDER BY value DESC)"),
              "[3,2,1]");
    // A first argument that is not a JSON object makes the statement fail with db::Error.
    EXPECT_THROW(scalar("SELECT domivel_json_members('nope', 'a', 1)"), db::Error);
}

}  // namespace
}  // namespace domivel::dataservice::rest
