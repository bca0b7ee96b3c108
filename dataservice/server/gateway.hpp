// The gateway rules in front of /rest, /auth and /storage: the API key must be one of the
// service's two keys, and the bearer token decides who the caller is.
#pragma once

#include "auth/access_check.hpp"
#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "server/http_request.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace domivel::dataservice {

struct ApiKeys {
    std::string anon;
    std::string service_role;
};

enum class KeyKind { anon, service_role };

// {"message":…,"hint":…} as the hosted gateway words its own refusals.
HttpAnswer gateway_error(int status, std::string_view message, std::string_view hint = {});

// {"code","message","details","hint"} for refusals on /rest.
HttpAnswer rest_shaped_error(int status, std::string_view code, std::string_view message);

// A JSON answer for a request that could not be read at all (400, 413, 431…).
HttpAnswer unreadable_request(int status, std::string_view message);

// Which key the request carries, or the 401 to answer.
std::variant<KeyKind, HttpAnswer> check_api_key(const HttpRequest& request, const ApiKeys& keys);

using AccessChecker = std::function<auth::AccessCheck(std::string_view token)>;

// The caller of a /rest request: the key's role when there is no bearer token or it is one of
// the keys, else the user of a valid access token; an invalid token gives 401 (PGRST301/303).
std::variant<Caller, HttpAnswer> rest_caller(const HttpRequest& request, KeyKind key, const ApiKeys& keys,
                                             const AccessChecker& check_token);

}  // namespace domivel::dataservice
