// Decoding of form-encoded query strings as the data client sends them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace domivel::dataservice::rest {

// Percent-decodes `text`. With `plus_is_space` (query strings only, never paths) a '+' is a
// space. Malformed escapes are kept as they are.
std::string percent_decode(std::string_view text, bool plus_is_space);

// Splits "a=1&b=2" into decoded (key, value) pairs, in order; a key without '=' has an empty
// value. Throws RestError PGRST100 when a decoded key or value is not valid UTF-8.
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view query);

bool is_valid_utf8(std::string_view text);

}  // namespace domivel::dataservice::rest
