/*
 * Unit tests for the query-string layer: percent decoding and form splitting, the select and
 * filter parsers, whole-query parsing, and the rule that malformed or oversized queries surface as
 * a RestError with code PGRST100 instead of crashing. The helper error_code runs
 * parse_query_string and turns a thrown RestError into its code, or into "ok" when parsing
 * succeeds, so each bad input needs only one string comparison. The tests share no state.
 */
#include "rest/query_parser.hpp"
#include "rest/query_string.hpp"
#include "rest/rest_error.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::rest {
namespace {

// Returns the RestError code, or "ok" when nothing is thrown; any other exception type propagates
// and fails the test, so it is never mistaken for a reported syntax error.
std::string error_code(std::string_view query) {
    try {
        parse_query_string(query);
    } catch (const RestError& e) {
        return e.code;
    }
    return "ok";
}

TEST(FormDecoding, PlusIsSpaceOnlyInQueries) {
    // With the flag true, '+' becomes a space but %2B still decodes to a literal plus; with false,
    // '+' is copied as typed.
    EXPECT_EQ(percent_decode("a+b%26c%3Dd%2C%C3%A9", true), "a b&c=d,é");
    EXPECT_EQ(percent_decode("a+b%2B", false), "a+b+");
    EXPECT_EQ(percent_decode("100%", true), "100%");  // malformed escapes stay
    EXPECT_EQ(percent_decode("%zz%4", true), "%zz%4");
    // The text is split on '&' before decoding, so the encoded %26 and %3D inside the value do not
    // split it. Empty segments from '&&' and a trailing '&' are dropped, a key without '=' gets an
    // empty value, and '=x' keeps an empty key, which gives three pairs.
    const auto pairs = parse_form("owner_id=eq.a+b%26c%3Dd%2C%C3%A9&flag&=x&&");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"owner_id", "eq.a b&c=d,é"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"flag", ""}));
    EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"", "x"}));
    // A value that decodes to bytes that are not valid UTF-8 is a parse error, not passed through.
    EXPECT_EQ(error_code("name=eq.%C3%28"), "PGRST100");  // not UTF-8
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));              // surrogate
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));                  // overlong
    EXPECT_TRUE(is_valid_utf8("Réservée 🛏️"));
}

TEST(SelectParser, EmbedsAliasesHintsAndWhitespace) {
    // Whitespace around items and inside parentheses is ignored. The form
    // alias:name!hint!inner(...) sets alias, name, hint and the inner flag, and the items inside
    // the parentheses become children of the embed.
    const auto items = parse_select(" *, tenants ( name ), home:properties!property_id!inner(id,\"na me\"),"
                                    "properties(id, name, address)");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, SelectItem::Kind::star);
    EXPECT_EQ(items[1].kind, SelectItem::Kind::embed);
    EXPECT_EQ(items[1].name, "tenants");
    ASSERT_EQ(items[1].children.size(), 1u);
    EXPECT_EQ(items[1].children[0].name, "name");
    EXPECT_EQ(items[2].alias, "home");
    EXPECT_EQ(items[2].name, "properties");
    EXPECT_EQ(items[2].hint, "property_id");
    EXPECT_TRUE(items[2].inner);
    EXPECT_EQ(items[2].children[1].name, "na me");  // spaces inside quotes are kept
    EXPECT_EQ(items[3].children.size(), 3u);

    // Empty parentheses still make an embed, one with no children.
    const auto aliased = parse_select("amount:total,t:tenants()");
    EXPECT_EQ(aliased[0].alias, "amount");
    EXPECT_EQ(aliased[0].name, "total");
    EXPECT_EQ(aliased[1].kind, SelectItem::Kind::embed);
    EXPECT_TRUE(aliased[1].children.empty());
}

TEST(FilterParser, OperatorsNegationAndLists) {
    // Inside an in list, double quotes protect commas and parentheses and a backslash escapes a
    // quote; the stored values have the quotes removed.
    Filter f = parse_filter("status", "in.(paid,\"late (30d)\",\"a,b\",\"q\\\"x\")");
    EXPECT_EQ(f.op, Operator::in);
    EXPECT_EQ(f.values, (std::vector<std::string>{"paid", "late (30d)", "a,b", "q\"x"}));
    // The not. prefix only sets negated, and the rest is parsed as usual; the is operand is stored
    // lowercased, so NULL becomes null.
    f = parse_filter("ended_at", "not.is.NULL");
    EXPECT_TRUE(f.negated);
    EXPECT_EQ(f.op, Operator::is);
    EXPECT_EQ(f.value, "null");
    f = parse_filter("name", "eq.a.b.c");  // the value keeps its dots
    EXPECT_EQ(f.value, "a.b.c");
    f = parse_filter("amount", "gte.100");
    EXPECT_EQ(f.op, Operator::gte);
    f = parse_filter("name", "ilike.%dupont%");
    EXPECT_EQ(f.op, Operator::ilike);
    EXPECT_EQ(f.value, "%dupont%");
    // An empty operand after the dot is accepted, unlike a missing dot ("name=eq" is in the error
    // list below).
    f = parse_filter("name", "eq.");
    EXPECT_EQ(f.value, "");
}

TEST(QueryParser, WholeQueries) {
    // select, order, limit, offset and columns go to their own fields. Every other key except
    // apikey becomes a condition in query order, and a dotted key such as tenants.name records its
    // embed path.
    const ParsedQuery q = parse_query_string(
        "select=*,tenants(name)&order=due_date.desc,id.asc.nullsfirst&limit=5&offset=10"
        "&status=eq.paid&tenants.name=like.A*&or=(a.eq.1,not.and(b.gt.2,c.in.(x,y)))"
        "&columns=%22lease_id%22,%22amount%22&apikey=secret");
    ASSERT_TRUE(q.select);
    EXPECT_EQ(q.select->size(), 2u);
    ASSERT_EQ(q.order.size(), 2u);
    EXPECT_TRUE(q.order[0].descending);
    EXPECT_FALSE(q.order[0].nulls_first.has_value());
    // nulls_first is set only when the term names it, so the first term leaves it empty and the
    // second holds true.
    EXPECT_EQ(q.order[1].nulls_first, true);
    EXPECT_EQ(q.limit, 5);
    EXPECT_EQ(q.offset, 10);
    EXPECT_EQ(q.columns, (std::vector<std::string>{"lease_id", "amount"}));
    ASSERT_EQ(q.conditions.size(), 3u);  // apikey is not a filter
    EXPECT_EQ(q.conditions[1].embed_path, std::vector<std::string>{"tenants"});
    // The or value becomes a tree: any marks OR, and its second child is a negated AND whose
    // second child holds the list from the nested in.
    const Condition& tree = q.conditions[2].condition;
    EXPECT_TRUE(tree.any);
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].filter->column, "a");
    EXPECT_TRUE(tree.children[1].negated);
    EXPECT_FALSE(tree.children[1].any);
    EXPECT_EQ(tree.children[1].children[1].filter->values, (std::vector<std::string>{"x", "y"}));
}

TEST(QueryParser, SyntaxErrorsAreReportedNotCrashed) {
    // Each entry is malformed in a different way, across select, filters, is operands, in lists,
    // order, limit, offset, logic trees, columns, dotted keys and hints; the query is printed
    // beside any failure.
    const char* bad[] = {
        "select=*,tenants(name",       "select=a(b))",        "select=,",
        "select=a::text",              "select=...t(a)",      "select=a->b",
        "name=zz.1",                   "name=eq",             "name=is.maybe",
        "name=in.(a,b",                "name=in.(a)x",        "name=in.(\"a)",
        "order=name.up",               "order=",              "limit=abc",
        "limit=-1",                    "offset=1.5",          "or=(a.eq.1",
        "or=a.eq.1",                   "or=(a.zz.1)",         "columns=",
        "t.order=name.asc",            "on_conflict=id",      ".x=eq.1",
        "select=a!b!c(x)",             "select=a!inner",
    };
    for (const char* query : bad) EXPECT_EQ(error_code(query), "PGRST100") << query;

    // Forty levels of unclosed nesting must still end in PGRST100 like any other syntax error.
    std::string deep = "select=";
    for (int i = 0; i < 40; ++i) deep += "a(";
    EXPECT_EQ(error_code(deep), "PGRST100");
    // A query with 301 parameters is refused, even though each filter on its own is valid.
    std::string many = "select=id";
    for (int i = 0; i < 300; ++i) many += "&a=eq.1";
    EXPECT_EQ(error_code(many), "PGRST100");
    // An or list with 301 members is refused even once it is properly closed.
    std::string wide = "or=(a.eq.1";
    for (int i = 0; i < 300; ++i) wide += ",a.eq.1";
    EXPECT_EQ(error_code(wide + ")"), "PGRST100");
    // Forty nested, unclosed or groups must also give PGRST100.
    std::string deep_or = "or=";
    for (int i = 0; i < 40; ++i) deep_or += "(or";
    EXPECT_EQ(error_code(deep_or), "PGRST100");
}

}  // namespace
}  // namespace domivel::dataservice::rest
