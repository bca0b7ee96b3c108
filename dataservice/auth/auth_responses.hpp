// What the sign-in endpoints answer, in the shapes the Supabase auth client parses: user and
// session objects, and errors carrying both the current and the legacy fields.
#pragma once

#include "auth/auth_store.hpp"
#include "core/http_answer.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace domivel::dataservice::auth {

inline constexpr std::string_view api_version = "2024-01-01";
inline constexpr std::int64_t access_token_lifetime_seconds = 3600;

// {"code":c,"error_code":c,"msg":m,"message":m} with the version and error-code headers.
HttpAnswer auth_error(int status, std::string_view code, std::string_view message,
                      nlohmann::json extra = nlohmann::json::object());

HttpAnswer auth_json(int status, const nlohmann::json& body);

nlohmann::json user_json(const UserRecord& user);

struct IssuedSession {
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_at = 0;
};

nlohmann::json session_json(const IssuedSession& session, const UserRecord& user);

// The claims of an access token for `user` in `session_id`; `method` is how the session began
// ("password", "recovery", "otp").
nlohmann::json access_token_claims(const UserRecord& user, std::string_view session_id,
                                   std::string_view issuer, std::string_view method,
                                   std::int64_t issued_at);

}  // namespace domivel::dataservice::auth
