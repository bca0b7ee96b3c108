// Decoding and encoding of URL parts. Query strings are form-encoded ("+" is a space there);
// paths are not.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace domivel::dataservice {

// nullopt for a malformed escape ("%" not followed by two hex digits) or an encoded NUL.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Splits "a=1&b=2" into decoded pairs, keeping order and repeats; nullopt on a bad escape.
std::optional<QueryParams> parse_query(std::string_view query);

// The first value of `name`, if present.
std::optional<std::string> query_value(const QueryParams& params, std::string_view name);

// application/x-www-form-urlencoded: unreserved characters kept, space as "+", the rest %XX.
std::string form_encode(std::string_view text);

}  // namespace domivel::dataservice
