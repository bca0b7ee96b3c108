/*
 * Table-driven tests for the gateway. check_api_key is tested on where the key may come from and
 * when it is refused. rest_caller is tested on how an Authorization header, checked against the
 * two keys or a stub checker, decides the caller's role or a 401 with an error code.
 */
#include "server/gateway.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace domivel::dataservice {
namespace {

const ApiKeys keys{"anon-key", "service-key"};

// Every test request is a GET of /rest/v1/properties; only the headers and the query vary.
HttpRequest request_with(std::vector<std::pair<std::string, std::string>> headers, std::string query = {}) {
    HttpRequest request;
    request.method = "GET";
    request.path = "/rest/v1/properties";
    request.query = std::move(query);
    request.headers = std::move(headers);
    return request;
}

// A body without "message" yields an empty string, which matches the empty message in the accepted
// cases.
std::string message_of(const HttpAnswer& answer) { return nlohmann::json::parse(answer.body).value("message", ""); }

TEST(Gateway, TheApiKeyMustBeOneOfTheTwoKeys) {
    struct Case {
        HttpRequest request;
        std::optional<KeyKind> kind;
        const char* message;
    };
    // The cases show what the key check expects. An empty apikey header counts as no key. The key
    // may also come from the query string. Matching is exact and case-sensitive. A key sent only
    // as a bearer token does not count as an API key.
    const Case cases[] = {
        {request_with({}), std::nullopt, "No API key found in request"},
        {request_with({{"apikey", ""}}), std::nullopt, "No API key found in request"},
        {request_with({{"apikey", "anon-key"}}), KeyKind::anon, ""},
        {request_with({{"apikey", "service-key"}}), KeyKind::service_role, ""},
        {request_with({}, "select=*&apikey=anon-key"), KeyKind::anon, ""},
        {request_with({{"apikey", "anon-key2"}}), std::nullopt, "Invalid API key"},
        {request_with({{"apikey", "ANON-KEY"}}), std::nullopt, "Invalid API key"},
        {request_with({{"authorization", "Bearer anon-key"}}), std::nullopt, "No API key found in request"},
    };
    for (const auto& c : cases) {
        const auto result = check_api_key(c.request, keys);
        if (c.kind) {
            ASSERT_TRUE(std::holds_alternative<KeyKind>(result)) << c.request.query;
            EXPECT_EQ(std::get<KeyKind>(result), *c.kind);
        } else {
            ASSERT_TRUE(std::holds_alternative<HttpAnswer>(result));
            const auto& answer = std::get<HttpAnswer>(result);
            EXPECT_EQ(answer.status, 401);
            EXPECT_EQ(message_of(answer), c.message);
        }
    }
}

TEST(Gateway, TheBearerTokenDecidesTheCaller) {
    int checks = 0;
    // The stub counts its calls and maps each token to one outcome: a signed-in user, an expired
    // token, a session that is gone, or, for anything else, a malformed token.
    const AccessChecker checker = [&](std::string_view token) {
        ++checks;
        auth::AccessCheck check;
        if (token == "user-token") {
            check.caller.role = Caller::Role::authenticated;
            check.caller.user_id = "u1";
        } else if (token == "old-token") {
            check.problem = auth::AccessProblem::expired;
            check.detail = "JWT expired";
        } else if (token == "ended-session") {
            check.problem = auth::AccessProblem::session_gone;
            check.detail = "Session from session_id claim in JWT does not exist";
        } else {
            check.problem = auth::AccessProblem::malformed;
            check.detail = "Expected 3 parts in JWT; got 1";
        }
        return check;
    };
    struct Case {
        const char* authorization;
        KeyKind key;
        std::optional<Caller::Role> role;
        const char* error_code;
    };
    // With no Authorization header, the role follows the API key. A bearer token equal to one of
    // the keys gives that key's role whatever the apikey kind, so an anon key with the service
    // bearer becomes service_role. The scheme is case-insensitive and surrounding spaces are
    // tolerated. Expired tokens and ended sessions both give PGRST303, while malformed tokens give
    // PGRST301. A non-Bearer scheme is ignored and the caller stays anon.
    const Case cases[] = {
        {nullptr, KeyKind::anon, Caller::Role::anon, ""},
        {nullptr, KeyKind::service_role, Caller::Role::service_role, ""},
        {"Bearer anon-key", KeyKind::anon, Caller::Role::anon, ""},
        {"bearer service-key", KeyKind::anon, Caller::Role::service_role, ""},
        {"Bearer anon-key", KeyKind::service_role, Caller::Role::anon, ""},
        {"Bearer user-token", KeyKind::anon, Caller::Role::authenticated, ""},
        {"BEARER   user-token ", KeyKind::anon, Caller::Role::authenticated, ""},
        {"Bearer old-token", KeyKind::anon, std::nullopt, "PGRST303"},
        {"Bearer ended-session", KeyKind::anon, std::nullopt, "PGRST303"},
        {"Bearer garbage", KeyKind::anon, std::nullopt, "PGRST301"},
        {"Basic dXNlcjpwYXNz", KeyKind::anon, Caller::Role::anon, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> headers;
        if (c.authorization) headers.emplace_back("authorization", c.authorization);
        const auto result = rest_caller(request_with(headers), c.key, keys, checker);
        const std::string label = c.authorization ? c.authorization : "(none)";
        if (c.role) {
            ASSERT_TRUE(std::holds_alternative<Caller>(result)) << label;
            EXPECT_EQ(std::get<Caller>(result).role, *c.role) << label;
        } else {
            ASSERT_TRUE(std::holds_alternative<HttpAnswer>(result)) << label;
            const auto& answer = std::get<HttpAnswer>(result);
            EXPECT_EQ(answer.status, 401) << label;
            const auto body = nlohmann::json::parse(answer.body);
            EXPECT_EQ(body["code"], c.error_code) << label;
            // Refusals must carry details and hint fields as well as the code.
            EXPECT_TRUE(body.contains("details") && body.contains("hint")) << label;
        }
    }
    // This shows that some case reached the stub rather than every token being settled from the
    // keys alone.
    EXPECT_GT(checks, 0);
}

}  // namespace
}  // namespace domivel::dataservice
