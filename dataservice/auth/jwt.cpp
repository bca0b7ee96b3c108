/*
 * Signs and checks HS256 tokens. sign_jwt joins a fixed base64url header, the base64url of the
 * claims' compact JSON, and an HMAC-SHA256 of those two parts joined by a dot. verify_jwt runs its
 * checks in a fixed order. It splits the token on dots and requires exactly three parts, checks
 * the header's alg, recomputes the HMAC over the first two parts as they appear in the token, and
 * compares it with constant_time_equal. Only then does it decode the payload and test exp and nbf
 * against the given time. Every refusal comes back through fail() as a JwtCheck with a problem and
 * an English detail, never as an exception.
 */
#include "auth/jwt.hpp"

#include "auth/crypto.hpp"

#include <sodium.h>

#include <array>
#include <vector>

namespace domivel::dataservice::auth {
namespace {

// Uses libsodium's streaming HMAC state, which accepts a key of any length. The result is the raw
// 32-byte MAC held in a std::string, not text. The state is wiped afterwards because it holds
// key-derived material.
std::string hmac_sha256(std::string_view key, std::string_view message) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(&state, sizeof state);
    return std::string(reinterpret_cast<const char*>(mac.data()), mac.size());
}

// Returns an empty optional for bad base64url, for text that does not parse, and for JSON that is
// not an object, such as "[1,2]". Parsing with exceptions off turns bad input into a discarded
// value instead of a throw.
std::optional<nlohmann::json> decode_json_object(std::string_view part) {
    auto raw = base64url_decode(part);
    if (!raw) return std::nullopt;
    auto parsed = nlohmann::json::parse(*raw, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// Builds a failing result whose claims keep their default null JSON, so callers must not read
// claims unless problem is none.
JwtCheck fail(JwtProblem problem, std::string detail) {
    JwtCheck check;
    check.problem = problem;
    check.detail = std::move(detail);
    return check;
}

}  // namespace

// The header is encoded once and reused. The signature is computed over "header.payload" before
// the dot and the signature are appended to that same string.
std::string sign_jwt(const nlohmann::json& claims, std::string_view secret) {
    static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    std::string signing_input = header + "." + base64url_encode(claims.dump());
    const std::string signature = base64url_encode(hmac_sha256(secret, signing_input));
    signing_input += ".";
    signing_input += signature;
    return signing_input;
}

JwtCheck verify_jwt(std::string_view token, std::string_view secret, std::int64_t now_unix) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Splits on every dot and keeps empty pieces. "abc" gives 1 part, "a.b" gives 2, and
    // "x.y.z.extra" gives 4; a trailing dot yields an empty last part. The count check below
    // therefore catches both missing and extra sections.
    while (true) {
        const auto dot = token.find('.', start);
        parts.push_back(token.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 3) {
        return fail(JwtProblem::malformed,
                    "Expected 3 parts in JWT; got " + std::to_string(parts.size()));
    }
    const auto header = decode_json_object(parts[0]);
    if (!header) return fail(JwtProblem::malformed, "JWT header is not valid base64url JSON");
    const auto alg = header->find("alg");
    // alg must be present, must be a string, and must equal "HS256" exactly. So "none", "hs256",
    // "HS512" or a numeric alg give wrong_algorithm before any signature work is done.
    if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "HS256") {
        return fail(JwtProblem::wrong_algorithm, "JWT algorithm is not HS256");
    }
    const auto signature = base64url_decode(parts[2]);
    if (!signature) return fail(JwtProblem::malformed, "JWT signature is not valid base64url");
    // The signed text is the original token bytes up to the end of the payload, not JSON
    // re-encoded after parsing. Any byte changed in the header or payload therefore changes the
    // expected MAC.
    const std::string_view signing_input = token.substr(0, parts[0].size() + 1 + parts[1].size());
    if (!constant_time_equal(*signature, hmac_sha256(secret, signing_input))) {
        return fail(JwtProblem::bad_signature, "JWT signature does not match");
    }
    // The payload is decoded only after the signature matches, so content that was not signed with
    // the secret is never parsed.
    auto payload = decode_json_object(parts[1]);
    if (!payload) return fail(JwtProblem::malformed, "JWT payload is not valid base64url JSON");

    // All three time claims are type-checked first, so a string exp such as "2099-01-01" is
    // bad_claims rather than compared. iat is only type-checked and never compared with now_unix.
    for (const char* name : {"exp", "nbf", "iat"}) {
        const auto claim = payload->find(name);
        if (claim != payload->end() && !claim->is_number()) {
            return fail(JwtProblem::bad_claims, std::string("JWT claim '") + name + "' is not a number");
        }
    }
    if (const auto exp = payload->find("exp"); exp != payload->end()) {
        // An exp equal to now already counts as expired. For example, exp = now gives expired,
        // while exp = now + 1 passes.
        if (exp->get<double>() <= static_cast<double>(now_unix)) {
            return fail(JwtProblem::expired, "JWT expired");
        }
    }
    if (const auto nbf = payload->find("nbf"); nbf != payload->end()) {
        // An nbf strictly after now fails; an nbf equal to now is accepted.
        if (nbf->get<double>() > static_cast<double>(now_unix)) {
            return fail(JwtProblem::bad_claims, "JWT not yet valid");
        }
    }
    // A missing exp or nbf is not an error, so a token whose claims are an empty object verifies.
    JwtCheck ok;
    ok.claims = std::move(*payload);
    return ok;
}

}  // namespace domivel::dataservice::auth
