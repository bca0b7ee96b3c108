/*
 * Parses a subscription filter of the form column=op.value and tests rows against it.
 * parse_row_filter splits at the first '=' and the next '.', names the operator, and for in splits
 * a parenthesised list with parse_list. row_matches looks the column up in the row and orders it
 * against the operand with compare. That function reads the operand as the cell's JSON type:
 * strings by text, numbers as doubles, booleans from true, t, false or f. A cell of another type,
 * such as null, or an operand that does not parse as the cell's type, matches nothing, under neq
 * too.
 */
#include "realtime/row_filter.hpp"

#include <charconv>
#include <compare>

namespace domivel::dataservice::realtime {
namespace {

using json = nlohmann::json;

std::optional<RowFilter::Op> op_named(std::string_view name) {
    if (name == "eq") return RowFilter::Op::eq;
    if (name == "neq") return RowFilter::Op::neq;
    if (name == "lt") return RowFilter::Op::lt;
    if (name == "lte") return RowFilter::Op::lte;
    if (name == "gt") return RowFilter::Op::gt;
    if (name == "gte") return RowFilter::Op::gte;
    if (name == "in") return RowFilter::Op::in;
    return std::nullopt;
}

// "(a,b,\"c,d\")" → {a, b, c,d}; members may be double-quoted to hold commas or parentheses.
std::optional<std::vector<std::string>> parse_list(std::string_view text) {
    // "()" gives an empty list, and an in filter with an empty list matches no row.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::vector<std::string> members;
    if (text.empty()) return members;
    std::size_t i = 0;
    while (true) {
        std::string member;
        // Inside quotes a backslash takes the next character literally; the closing quote must be
        // followed by a comma or the end of the list.
        if (i < text.size() && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                if (c == '\\' && i < text.size()) {
                    member += text[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    member += c;
                }
            }
            if (!closed || (i < text.size() && text[i] != ',')) return std::nullopt;
        } else {
            // Unquoted members run to the next comma and are kept raw: "(a, b)" gives "a" and "
            // b".
            const std::size_t comma = text.find(',', i);
            member = std::string(text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
            i = comma == std::string_view::npos ? text.size() : comma;
        }
        members.push_back(std::move(member));
        // A trailing comma yields an empty last member: "(a,)" gives {"a", ""}.
        if (i >= text.size()) break;
        ++i;  // the comma
    }
    return members;
}

std::optional<double> number_from(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "12x", "" and "+5" (which from_chars does not accept) are
    // rejected.
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<bool> boolean_from(std::string_view text) {
    if (text == "true" || text == "t") return true;
    if (text == "false" || text == "f") return false;
    return std::nullopt;
}

// How the row's value orders against the operand, read as the value's own type; nullopt when
// they cannot be compared (NULL, or an operand that is not of that type).
std::optional<std::partial_ordering> compare(const json& cell, std::string_view operand) {
    switch (cell.type()) {
        // Byte-wise text order, so "10" sorts before "9".
        case json::value_t::string: return cell.get_ref<const std::string&>().compare(operand) <=> 0;
        case json::value_t::boolean: {
            const auto wanted = boolean_from(operand);
            if (!wanted) return std::nullopt;
            // false orders below true.
            return static_cast<int>(cell.get<bool>()) <=> static_cast<int>(*wanted);
        }
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: {
            const auto wanted = number_from(operand);
            if (!wanted) return std::nullopt;
            // Integers are compared as doubles, so integers too large for a double lose precision.
            return cell.get<double>() <=> *wanted;
        }
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<RowFilter> parse_row_filter(std::string_view text) {
    const std::size_t equals = text.find('=');
    // An empty column name is rejected. The column ends at the first '=' and the operator at the
    // next '.', so "price=gte.9.5" has operand "9.5".
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    const std::string_view rest = text.substr(equals + 1);
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto op = op_named(rest.substr(0, dot));
    if (!op) return std::nullopt;
    RowFilter filter;
    filter.column = std::string(text.substr(0, equals));
    filter.op = *op;
    const std::string_view operand = rest.substr(dot + 1);
    if (*op == RowFilter::Op::in) {
        auto members = parse_list(operand);
        if (!members) return std::nullopt;
        filter.values = std::move(*members);
    } else {
        // Any other operator keeps the rest verbatim as its single operand, even when it is empty.
        filter.values.emplace_back(operand);
    }
    return filter;
}

bool row_matches(const RowFilter& filter, const json& row) {
    if (!row.is_object()) return false;
    const auto cell = row.find(filter.column);
    if (cell == row.end()) return false;
    // The row matches when any member equals the cell; members that do not parse as the cell's
    // type are skipped.
    if (filter.op == RowFilter::Op::in) {
        for (const auto& member : filter.values) {
            const auto order = compare(*cell, member);
            if (order && *order == 0) return true;
        }
        return false;
    }
    const auto order = compare(*cell, filter.values.front());
    // NaN gives unordered and matches nothing.
    if (!order || *order == std::partial_ordering::unordered) return false;
    switch (filter.op) {
        case RowFilter::Op::eq: return *order == 0;
        case RowFilter::Op::neq: return *order != 0;
        case RowFilter::Op::lt: return *order < 0;
        case RowFilter::Op::lte: return *order <= 0;
        case RowFilter::Op::gt: return *order > 0;
        case RowFilter::Op::gte: return *order >= 0;
        case RowFilter::Op::in: break;
    }
    return false;
}

}  // namespace domivel::dataservice::realtime
