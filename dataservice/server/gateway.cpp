/*
 * Turns the gateway's refusals into JSON answers and decides who the caller is. check_api_key
 * matches the request's API key against the two service keys. rest_caller then maps the bearer
 * token either to one of the keys' roles or to the user that the access-token checker returns.
 * Secrets are compared with constant_time_equal. Failures come back as ready 401 answers inside
 * the variant instead of exceptions.
 */
#include "server/gateway.hpp"

#include "auth/crypto.hpp"
#include "server/credentials.hpp"

#include <nlohmann/json.hpp>

namespace domivel::dataservice {
namespace {

using json = nlohmann::json;

HttpAnswer json_answer(int status, const json& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    // error_handler_t::replace puts replacement characters in place of invalid UTF-8 instead of
    // throwing, so echoed request text cannot make an error answer fail; -1 gives compact output.
    answer.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return answer;
}

std::string_view error_code_for(int status) {
    switch (status) {
        case 400: return "bad_request";
        case 404: return "not_found";
        case 405: return "method_not_allowed";
        case 408: return "request_timeout";
        case 413: return "payload_too_large";
        case 417: return "expectation_failed";
        case 431: return "request_header_fields_too_large";
        // Unlisted statuses map to internal_error at 500 and above, and to bad_request below it;
        // for example 411 gives bad_request and 503 gives internal_error.
        default: return status >= 500 ? "internal_error" : "bad_request";
    }
}

}  // namespace

HttpAnswer gateway_error(int status, std::string_view message, std::string_view hint) {
    json body = {{"message", message}};
    if (!hint.empty()) body["hint"] = hint;
    return json_answer(status, body);
}

HttpAnswer rest_shaped_error(int status, std::string_view code, std::string_view message) {
    return json_answer(status, {{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}});
}

HttpAnswer unreadable_request(int status, std::string_view message) {
    return json_answer(status, {{"code", error_code_for(status)},
                                {"message", message},
                                {"details", nullptr},
                                {"hint", nullptr}});
}

std::variant<KeyKind, HttpAnswer> check_api_key(const HttpRequest& request, const ApiKeys& keys) {
    const auto key = api_key_of(request);
    if (!key) {
        return gateway_error(401, "No API key found in request",
                             "No `apikey` request header or url param was found.");
    }
    // service_role is tried before anon, so a key equal to both counts as service_role.
    if (auth::constant_time_equal(*key, keys.service_role)) return KeyKind::service_role;
    if (auth::constant_time_equal(*key, keys.anon)) return KeyKind::anon;
    return gateway_error(401, "Invalid API key", "Double check your Supabase `anon` or `service_role` API key.");
}

std::variant<Caller, HttpAnswer> rest_caller(const HttpRequest& request, KeyKind key, const ApiKeys& keys,
                                             const AccessChecker& check_token) {
    Caller caller;
    const auto token = bearer_token_of(request);
    if (!token) {
        // With no token, the role follows the API key alone.
        caller.role = key == KeyKind::service_role ? Caller::Role::service_role : Caller::Role::anon;
        return caller;
    }
    // A token equal to a key gives that key's role whatever the API key was. For example, apikey
    // anon with a Bearer token equal to the service_role key gives service_role.
    if (auth::constant_time_equal(*token, keys.service_role)) {
        caller.role = Caller::Role::service_role;
        return caller;
    }
    if (auth::constant_time_equal(*token, keys.anon)) {
        caller.role = Caller::Role::anon;
        return caller;
    }
    auto check = check_token(*token);
    if (check) return std::move(check.caller);
    // A malformed token gets PGRST301 and every other problem gets PGRST303. Both answers carry a
    // WWW-Authenticate header with the checker's detail text.
    if (check.problem == auth::AccessProblem::malformed) {
        HttpAnswer answer = rest_shaped_error(401, "PGRST301", check.detail);
        answer.headers.emplace_back("WWW-Authenticate",
                                    "Bearer error=\"invalid_token\", error_description=\"" + check.detail + "\"");
        return answer;
    }
    HttpAnswer answer = rest_shaped_error(401, "PGRST303", check.detail);
    answer.headers.emplace_back("WWW-Authenticate",
                                "Bearer error=\"invalid_token\", error_description=\"" + check.detail + "\"");
    return answer;
}

}  // namespace domivel::dataservice
