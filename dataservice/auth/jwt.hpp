// HS256 JSON Web Tokens: the access tokens this service issues and verifies.
// Only HS256 is accepted; "none" and every other algorithm are refused.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace domivel::dataservice::auth {

enum class JwtProblem {
    none,
    malformed,        // not three base64url parts, or not JSON objects
    wrong_algorithm,  // header alg other than HS256
    bad_signature,
    expired,          // exp in the past
    bad_claims,       // exp/nbf/iat of the wrong type, or nbf in the future
};

struct JwtCheck {
    JwtProblem problem = JwtProblem::none;
    std::string detail;      // English explanation for error bodies (never contains the token)
    nlohmann::json claims;   // the payload when problem == none

    explicit operator bool() const noexcept { return problem == JwtProblem::none; }
};

std::string sign_jwt(const nlohmann::json& claims, std::string_view secret);

// Verifies structure, algorithm and signature, then the time claims against `now_unix`.
// `exp` is optional here; callers that need it check claims themselves.
JwtCheck verify_jwt(std::string_view token, std::string_view secret, std::int64_t now_unix);

}  // namespace domivel::dataservice::auth
