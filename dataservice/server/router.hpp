// Sends each request to the part of the service that answers it, after the gateway rules, and
// puts the CORS headers on every answer.
#pragma once

#include "auth/auth_service.hpp"
#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "server/gateway.hpp"
#include "server/http_request.hpp"

#include <functional>
#include <optional>
#include <string_view>

namespace domivel::dataservice {

struct Routes {
    // /rest/v1/<route> for an admitted caller.
    std::function<HttpAnswer(const HttpRequest&, std::string_view route, const Caller&)> rest;
    // /auth/v1/…; the router admits the API key first (except for the e-mailed /verify link).
    auth::AuthService* auth = nullptr;
    // /storage/v1/<route>; unset until file storage exists (answers 404).
    std::function<HttpAnswer(const HttpRequest&, std::string_view route, KeyKind key)> storage;
    // Anything outside the API prefixes, e.g. the embedded page in browser mode; unset → 404.
    std::function<std::optional<HttpAnswer>(const HttpRequest&, std::string_view path)> site;
};

inline constexpr std::string_view service_name = "domivel-dataservice";
inline constexpr std::string_view service_version = "1.0.0";

class Router {
public:
    Router(Routes routes, ApiKeys keys);

    HttpAnswer handle(const HttpRequest& request);

private:
    HttpAnswer route(const HttpRequest& request, std::string_view path);
    HttpAnswer rest(const HttpRequest& request, std::string_view route);

    Routes routes_;
    ApiKeys keys_;
};

}  // namespace domivel::dataservice
