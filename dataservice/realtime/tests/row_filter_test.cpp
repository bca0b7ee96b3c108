/*
 * Checks the row filter, written as column=op.value with op one of eq, neq, lt, lte, gt, gte or
 * in. Parsing splits at the first "=" and at the first "." after the op, so a value may itself
 * hold "=" and ".". The in operator takes a parenthesised list whose items may be double-quoted
 * with backslash escapes. Matching compares by the JSON type of the row's value, and null, objects
 * and absent columns match nothing.
 */
#include "realtime/row_filter.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::realtime {
namespace {

using nlohmann::json;

TEST(RowFilter, ParsesEachOperator) {
    struct Case {
        const char* text;
        std::string column;
        RowFilter::Op op;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"user_id=eq.5b1f-aa", "user_id", RowFilter::Op::eq, {"5b1f-aa"}},
        {"status=neq.paid", "status", RowFilter::Op::neq, {"paid"}},
        {"amount=lt.10", "amount", RowFilter::Op::lt, {"10"}},
        {"amount=lte.10.5", "amount", RowFilter::Op::lte, {"10.5"}},
        {"due_date=gt.2026-01-01", "due_date", RowFilter::Op::gt, {"2026-01-01"}},
        {"due_date=gte.2026-01-01", "due_date", RowFilter::Op::gte, {"2026-01-01"}},
        {"title=eq.a=b.c", "title", RowFilter::Op::eq, {"a=b.c"}},
        {"title=eq.", "title", RowFilter::Op::eq, {""}},
        {"status=in.(paid,overdue)", "status", RowFilter::Op::in, {"paid", "overdue"}},
        {R"f(title=in.("a,b","c)",d))f", "title", RowFilter::Op::in, {"a,b", "c)", "d"}},
        {R"(title=in.("say \"hi\""))", "title", RowFilter::Op::in, {R"(say "hi")"}},
        {"title=in.()", "title", RowFilter::Op::in, {}},
    };
    for (const auto& c : cases) {
        const auto filter = parse_row_filter(c.text);
        ASSERT_TRUE(filter) << c.text;
        EXPECT_EQ(filter->column, c.column) << c.text;
        EXPECT_EQ(filter->op, c.op) << c.text;
        EXPECT_EQ(filter->values, c.values) << c.text;
    }
}

TEST(RowFilter, RefusesMalformedFilters) {
    // Refused in turn: no "=", no op, no value separator, no column, an unknown op, an upper-case
    // op, in without parentheses, an unclosed list, an unclosed quote and text after a closing
    // quote.
    for (const char* text : {"", "user_id", "user_id=", "user_id=eq", "=eq.1", "user_id=like.a%",
                             "user_id=EQ.1", "status=in.paid", "status=in.(paid", R"(status=in.("a))",
                             R"(status=in.("a"b))"}) {
        EXPECT_FALSE(parse_row_filter(text)) << text;
    }
}

TEST(RowFilter, ComparesByTheValueType) {
    const json row = {{"user_id", "u-1"},  {"amount", 150000}, {"rate", 2.5},
                      {"read", false},     {"due_date", "2026-03-05"},
                      {"note", nullptr},   {"settings", {{"a", 1}}}};
    struct Case {
        const char* filter;
        bool matches;
    };
    // Numbers compare numerically (150000 > 99999 though "1" < "9"). Strings compare as
    // case-sensitive text, which orders ISO dates correctly. Booleans accept "false" or "f" but
    // not "0". A value that cannot be read as the column's type fails even under neq.
    const Case cases[] = {
        {"user_id=eq.u-1", true},
        {"user_id=eq.u-2", false},
        {"user_id=eq.U-1", false},
        {"user_id=neq.u-2", true},
        {"amount=eq.150000", true},
        {"amount=eq.150000.0", true},
        {"amount=gt.99999", true},      // numerically, not as text
        {"amount=lt.99999", false},
        {"amount=lte.150000", true},
        {"amount=gte.150001", false},
        {"amount=eq.abc", false},       // not a number: matches nothing
        {"amount=neq.abc", false},
        {"rate=lt.3", true},
        {"read=eq.false", true},
        {"read=eq.f", true},
        {"read=eq.true", false},
        {"read=neq.true", true},
        {"read=eq.0", false},
        {"due_date=gt.2026-03-01", true},
        {"due_date=lt.2026-03-01", false},
        {"due_date=gte.2026-03-05", true},
        {"note=eq.null", false},        // NULL equals nothing…
        {"note=neq.x", false},          // …and differs from nothing
        {"settings=eq.x", false},
        {"missing=eq.1", false},
        {"user_id=in.(u-2,u-1)", true},
        {"user_id=in.(u-2,u-3)", false},
        {"amount=in.(1,150000)", true},
        {"note=in.(x)", false},
        {"user_id=in.()", false},
    };
    for (const auto& c : cases) {
        const auto filter = parse_row_filter(c.filter);
        ASSERT_TRUE(filter) << c.filter;
        EXPECT_EQ(row_matches(*filter, row), c.matches) << c.filter;
    }
    // A row that is not an object matches nothing.
    EXPECT_FALSE(row_matches(*parse_row_filter("user_id=eq.u-1"), json()));
}

}  // namespace
}  // namespace domivel::dataservice::realtime
