/*
 * Exercises sign_jwt and verify_jwt with a fixed secret and a fixed now. Tokens are either signed
 * normally or assembled by forge, which joins any header text and claims with any signature so
 * that invalid combinations can be built. The tests cover the round trip, tampering, the algorithm
 * rule, time claims and malformed input. Each one checks the exact JwtProblem returned rather than
 * just failure.
 */
#include "auth/crypto.hpp"
#include "auth/jwt.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::auth {
namespace {

constexpr std::string_view secret = "a-test-secret-that-is-long-enough-for-hs256";
constexpr std::int64_t now = 1'800'000'000;

// Encodes the header text exactly as given, so unusual alg values reach the verifier unchanged.
std::string forge(std::string_view header_json, const nlohmann::json& claims, std::string_view signature) {
    return base64url_encode(header_json) + "." + base64url_encode(claims.dump()) + "." + std::string(signature);
}

TEST(Jwt, SignedTokenVerifiesWithItsClaims) {
    const nlohmann::json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", now + 60}};
    const auto token = sign_jwt(claims, secret);
    const auto check = verify_jwt(token, secret, now);
    ASSERT_TRUE(check) << check.detail;
    EXPECT_EQ(check.claims, claims);
}

TEST(Jwt, AnyChangeToTheTokenBreaksTheSignature) {
    const auto token = sign_jwt({{"sub", "u1"}, {"role", "authenticated"}}, secret);
    const auto first_dot = token.find('.');
    const auto second_dot = token.find('.', first_dot + 1);

    // Another payload under the original signature: the classic privilege escalation.
    const std::string other_payload = base64url_encode(R"({"sub":"u1","role":"service_role"})");
    // Keeps the original header and signature and replaces only the payload. The signature then
    // covers bytes that are no longer there.
    const std::string swapped = token.substr(0, first_dot + 1) + other_payload + token.substr(second_dot);
    EXPECT_EQ(verify_jwt(swapped, secret, now).problem, JwtProblem::bad_signature);

    std::string flipped = token;
    // Changing the last character either decodes to different bytes (bad_signature) or makes the
    // text invalid base64url (malformed). That is why the test checks only that the result is not
    // none.
    flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
    EXPECT_NE(verify_jwt(flipped, secret, now).problem, JwtProblem::none);

    EXPECT_EQ(verify_jwt(token, "another-secret-that-is-also-long-enough", now).problem, JwtProblem::bad_signature);
}

TEST(Jwt, OnlyHs256IsAccepted) {
    const nlohmann::json claims = {{"sub", "u1"}, {"role", "service_role"}};
    // alg "none" with an empty signature, and with a signature made with the secret anyway.
    EXPECT_EQ(verify_jwt(forge(R"({"alg":"none","typ":"JWT"})", claims, ""), secret, now).problem,
              JwtProblem::wrong_algorithm);
    const auto genuine = sign_jwt(claims, secret);
    const auto signature = genuine.substr(genuine.rfind('.') + 1);
    // The signature is a real HS256 one for these claims, made over a different header. Each
    // forged header still fails on alg, because alg is checked before the signature.
    for (const char* header : {R"({"alg":"none"})", R"({"alg":"HS512"})", R"({"alg":"hs256"})",
                               R"({"alg":"RS256"})", R"({"typ":"JWT"})", R"({"alg":256})"}) {
        EXPECT_EQ(verify_jwt(forge(header, claims, signature), secret, now).problem, JwtProblem::wrong_algorithm)
            << header;
    }
}

TEST(Jwt, TimeClaimsAreEnforced) {
    struct Case {
        nlohmann::json claims;
        JwtProblem expected;
    };
    // exp equal to now is already expired, and an nbf 60 s ahead is bad_claims rather than
    // expired.
    const Case cases[] = {
        {{{"exp", now + 1}}, JwtProblem::none},
        {{{"exp", now}}, JwtProblem::expired},
        {{{"exp", now - 3600}}, JwtProblem::expired},
        {{{"exp", "2099-01-01"}}, JwtProblem::bad_claims},
        {{{"iat", "yesterday"}}, JwtProblem::bad_claims},
        {{{"nbf", now + 60}}, JwtProblem::bad_claims},
        {{{"nbf", now - 60}, {"exp", now + 60}}, JwtProblem::none},
        {nlohmann::json::object(), JwtProblem::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verify_jwt(sign_jwt(c.claims, secret), secret, now).problem, c.expected) << c.claims.dump();
    }
}

TEST(Jwt, MalformedTokensAreRefusedWithoutCrashing) {
    const auto good = sign_jwt({{"sub", "u1"}}, secret);
    const std::string cases[] = {
        "",
        "abc",
        "a.b",
        good + ".extra",
        "!!!.###.$$$",
        base64url_encode("not json") + "." + base64url_encode("{}") + ".sig",
        base64url_encode(R"({"alg":"HS256"})") + "." + base64url_encode("[1,2]") + ".",
        std::string("\0.\0.\0", 5),
    };
    // Each token must fail with some problem other than expired, which shows it was refused before
    // any time check.
    for (const auto& token : cases) {
        const auto check = verify_jwt(token, secret, now);
        EXPECT_FALSE(check) << token;
        EXPECT_NE(check.problem, JwtProblem::expired) << token;
    }
    // "abc" has no dot, so the split yields a single part.
    EXPECT_EQ(verify_jwt("abc", secret, now).detail, "Expected 3 parts in JWT; got 1");
}

TEST(Jwt, ANonObjectPayloadIsMalformedEvenWhenSigned) {
    // The token is correctly signed, so it passes the signature check and fails only because the
    // payload is not an object.
    const auto token = sign_jwt(nlohmann::json::array({1}), secret);
    EXPECT_EQ(verify_jwt(token, secret, now).problem, JwtProblem::malformed);
}

}  // namespace
}  // namespace domivel::dataservice::auth
