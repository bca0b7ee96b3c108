// The optional row filter of a change subscription, "column=op.value": op is one of eq, neq,
// lt, lte, gt, gte, or in with a list "in.(a,b,\"c,d\")". A change matches when its row (the
// new row, or the old one for a delete) satisfies the filter; NULL matches nothing.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domivel::dataservice::realtime {

struct RowFilter {
    enum class Op { eq, neq, lt, lte, gt, gte, in };

    std::string column;
    Op op = Op::eq;
    std::vector<std::string> values;  // one operand, or the members of an in list
};

// nullopt when `text` is not a filter of that form.
std::optional<RowFilter> parse_row_filter(std::string_view text);

// `row` is a JSON object of the row's columns with their native JSON values.
bool row_matches(const RowFilter& filter, const nlohmann::json& row);

}  // namespace domivel::dataservice::realtime
