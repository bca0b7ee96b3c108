/*
 * Router::handle is the entry point: it answers OPTIONS as a CORS preflight, percent-decodes the
 * path, and sends the decoded path to route(), which picks a branch by prefix using below(). The
 * API key is checked per prefix: before any /rest/v1 or /auth/v1 work, and for storage unless the
 * request is a public read. Every answer, including preflights and errors, gets the CORS headers
 * in handle().
 */
#include "server/router.hpp"

#include "server/cors.hpp"
#include "server/url.hpp"

#include <nlohmann/json.hpp>

namespace domivel::dataservice {
namespace {

// The remainder of `path` after `prefix` ("/rest/v1") when it is that prefix or below it.
std::optional<std::string_view> below(std::string_view path, std::string_view prefix) {
    // substr clamps to the path's length, so a path shorter than the prefix simply mismatches. For
    // example, "/rest" against "/rest/v1" gives nullopt.
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view rest = path.substr(prefix.size());
    if (rest.empty()) return rest;
    // This keeps "/rest/v1x" from matching "/rest/v1". "/rest/v1" itself gives an empty remainder,
    // and "/rest/v1/properties" gives "properties".
    if (rest.front() != '/') return std::nullopt;
    return rest.substr(1);
}

HttpAnswer health() {
    HttpAnswer answer;
    answer.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.body = nlohmann::json{{"status", "ok"}, {"service", service_name}, {"version", service_version}}.dump();
    return answer;
}

HttpAnswer not_found() { return gateway_error(404, "no Route matched with those values"); }

}  // namespace

Router::Router(Routes routes, ApiKeys keys) : routes_(std::move(routes)), keys_(std::move(keys)) {}

HttpAnswer Router::handle(const HttpRequest& request) {
    HttpAnswer answer;
    if (request.method == "OPTIONS") {
        answer = preflight_answer(request);
    } else if (const auto path = percent_decode(request.path, false)) {
        answer = route(request, *path);
    } else {
        answer = unreadable_request(400, "Malformed request path");
    }
    // This is applied after every branch, so refusals and 404s also carry the CORS headers.
    add_cors_headers(answer);
    return answer;
}

HttpAnswer Router::route(const HttpRequest& request, std::string_view path) {
    if (path == "/health") {
        // Only GET and HEAD are accepted; any other method on /health gets a 405.
        return request.method == "GET" || request.method == "HEAD" ? health()
                                                                   : unreadable_request(405, "Method not allowed");
    }
    if (const auto sub = below(path, "/rest/v1")) return rest(request, *sub);
    if (const auto sub = below(path, "/auth/v1")) {
        // The link in an e-mail is opened by a browser, which sends no API key.
        if (*sub == "verify" && request.method == "GET") return routes_.auth->follow_link(request);
        auto key = check_api_key(request, keys_);
        if (auto* refused = std::get_if<HttpAnswer>(&key)) return std::move(*refused);
        return routes_.auth->handle(request, *sub);
    }
    if (const auto sub = below(path, "/storage/v1")) {
        // Public objects are read by <img> tags, which cannot send an API key.
        const bool public_read = (request.method == "GET" || request.method == "HEAD") &&
                                 sub->substr(0, 14) == "object/public/";
        KeyKind kind = KeyKind::anon;
        if (!public_read) {
            auto key = check_api_key(request, keys_);
            if (auto* refused = std::get_if<HttpAnswer>(&key)) return std::move(*refused);
            kind = std::get<KeyKind>(key);
        }
        // The key is checked before this, so a request with a bad or missing key gets the key
        // refusal rather than this 404.
        if (!routes_.storage) return not_found();
        return routes_.storage(request, *sub, kind);
    }
    // Only presence under the prefix matters here; the remainder is ignored.
    if (below(path, "/realtime/v1")) {
        // The server takes WebSocket upgrades before routing; a plain request here has nothing to get.
        return not_found();
    }
    if (routes_.site) {
        if (auto answer = routes_.site(request, path)) return std::move(*answer);
    }
    return not_found();
}

// The key must pass first. After that, rest_caller decides the caller, and it can ask the auth
// service to check a bearer token through this lambda.
HttpAnswer Router::rest(const HttpRequest& request, std::string_view route) {
    auto key = check_api_key(request, keys_);
    if (auto* refused = std::get_if<HttpAnswer>(&key)) return std::move(*refused);
    auto caller = rest_caller(request, std::get<KeyKind>(key), keys_, [this](std::string_view token) {
        return routes_.auth->check_access_token(token);
    });
    if (auto* refused = std::get_if<HttpAnswer>(&caller)) return std::move(*refused);
    return routes_.rest(request, route, std::get<Caller>(caller));
}

}  // namespace domivel::dataservice
