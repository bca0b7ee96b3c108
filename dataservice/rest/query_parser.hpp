// The PostgREST query grammar the data client uses, parsed without looking at the schema:
// select lists with embeds, filters (also grouped with or/and), order, limit, offset, columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace domivel::dataservice::rest {

struct SelectItem {
    enum class Kind { star, column, embed };
    Kind kind = Kind::column;
    std::string name;    // column name, or the embedded relation's name
    std::string alias;   // output key when given (alias:name)
    std::string hint;    // embed!hint: a foreign-key column or constraint name
    bool inner = false;  // embed!inner: drop parents without a match
    std::vector<SelectItem> children;  // embed's own select list
};

enum class Operator { eq, neq, gt, gte, lt, lte, like, ilike, is, in, isdistinct };

struct Filter {
    std::string column;
    Operator op = Operator::eq;
    bool negated = false;
    std::string value;                // the operand as written (is: null/true/false/unknown)
    std::vector<std::string> values;  // in: the listed values
};

// A leaf filter, or an and/or group of conditions.
struct Condition {
    std::optional<Filter> filter;
    bool any = false;      // group: or instead of and
    bool negated = false;  // group: not.or / not.and
    std::vector<Condition> children;
};

struct ScopedCondition {
    std::vector<std::string> embed_path;  // empty: the requested table; else the embed it filters
    Condition condition;
};

struct OrderTerm {
    std::string column;
    bool descending = false;
    std::optional<bool> nulls_first;  // unset: PostgreSQL's default for the direction
};

struct ParsedQuery {
    std::optional<std::vector<SelectItem>> select;  // unset: "*"
    std::vector<ScopedCondition> conditions;        // all must hold
    std::vector<OrderTerm> order;
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> offset;
    std::optional<std::vector<std::string>> columns;  // insert/update column list
};

// Parses decoded query parameters. Throws RestError (PGRST100) on a syntax error.
ParsedQuery parse_query(const std::vector<std::pair<std::string, std::string>>& params);
// Decodes then parses a raw, form-encoded query string.
ParsedQuery parse_query_string(std::string_view raw_query);

std::vector<SelectItem> parse_select(std::string_view text);
Filter parse_filter(std::string_view column, std::string_view expression);
std::vector<OrderTerm> parse_order(std::string_view text);
std::vector<std::string> parse_columns(std::string_view text);

}  // namespace domivel::dataservice::rest
