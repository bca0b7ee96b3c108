/*
 * Builds the cross-origin headers. add_cors_headers gives every answer a wildcard origin and the
 * list of response headers that scripts may read. preflight_answer builds the bodiless 204 reply
 * to OPTIONS, which lists the allowed methods and request headers. A client's own requested header
 * names are added after the fixed list only when is_header_name_list accepts them, so free text
 * never reaches a response header.
 */
#include "server/cors.hpp"

#include <algorithm>
#include <cctype>

namespace domivel::dataservice {
namespace {

constexpr std::string_view allowed_headers =
    "apikey, authorization, content-type, x-client-info, prefer, accept, accept-profile, "
    "content-profile, x-retry-count, x-supabase-api-version, x-upsert, cache-control, range";
constexpr std::string_view exposed_headers =
    "Content-Range, Content-Location, Location, Range-Unit, X-Supabase-Api-Version, x-sb-error-code";
constexpr std::string_view allowed_methods = "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS";

// A requested header list is echoed back only when it is a plain list of header names.
bool is_header_name_list(std::string_view text) {
    // Empty text or text over 2048 characters is refused. Otherwise only letters, digits, '-',
    // '_', ',' and space pass, so CR, LF, quotes and colons are never echoed. For example "x-foo,
    // x-bar" passes, but "x-foo: 1" fails on the colon.
    if (text.empty() || text.size() > 2048) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ',' || c == ' ';
    });
}

}  // namespace

void add_cors_headers(HttpAnswer& answer) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", "*");
    answer.headers.emplace_back("Access-Control-Expose-Headers", std::string(exposed_headers));
}

HttpAnswer preflight_answer(const HttpRequest& request) {
    HttpAnswer answer;
    answer.status = 204;
    std::string headers(allowed_headers);
    if (const auto requested = request.header("access-control-request-headers");
        requested && is_header_name_list(*requested)) {
        // The requested names are appended rather than replacing the list, so the fixed names stay
        // allowed; names that repeat the fixed list are not removed.
        headers += ", ";
        headers += *requested;
    }
    answer.headers.emplace_back("Access-Control-Allow-Methods", std::string(allowed_methods));
    answer.headers.emplace_back("Access-Control-Allow-Headers", std::move(headers));
    // Browsers may cache this preflight for 86400 seconds (one day) instead of asking before each
    // request.
    answer.headers.emplace_back("Access-Control-Max-Age", "86400");
    // Chromium asks before a public page may reach a loopback address.
    if (request.header("access-control-request-private-network")) {
        answer.headers.emplace_back("Access-Control-Allow-Private-Network", "true");
    }
    return answer;
}

}  // namespace domivel::dataservice
