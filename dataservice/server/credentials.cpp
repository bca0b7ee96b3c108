/*
 * Takes the credentials out of a request. The API key comes from the apikey header, or from the
 * query string when the header is absent or blank. The bearer token comes from the Authorization
 * header. Both trim spaces and tabs, and a blank value counts as absent.
 */
#include "server/credentials.hpp"

#include "server/url.hpp"

#include <algorithm>
#include <cctype>

namespace domivel::dataservice {
namespace {

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> api_key_of(const HttpRequest& request) {
    if (const auto header = request.header("apikey")) {
        const auto value = trim_spaces(*header);
        if (!value.empty()) return std::string(value);
    }
    // A query that parse_query cannot read gives no key, and neither does an empty apikey
    // parameter.
    if (const auto params = parse_query(request.query)) {
        if (auto value = query_value(*params, "apikey"); value && !value->empty()) return value;
    }
    return std::nullopt;
}

std::optional<std::string> bearer_token_of(const HttpRequest& request) {
    const auto header = request.header("authorization");
    if (!header) return std::nullopt;
    std::string_view value = trim_spaces(*header);
    constexpr std::string_view scheme = "bearer ";
    // At least one character must follow "bearer ". "Bearer " trims to six characters and is
    // refused, while "BEARER  abc" matches in any case and becomes "abc" after the second trim.
    if (value.size() <= scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(value[i])) != scheme[i]) return std::nullopt;
    }
    value = trim_spaces(value.substr(scheme.size()));
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

}  // namespace domivel::dataservice
