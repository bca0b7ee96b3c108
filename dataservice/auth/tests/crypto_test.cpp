/*
 * Checks the helpers in crypto.hpp. Random UUIDs must have the version-4 layout and not repeat
 * over 200 draws, and random tokens must use only the URL-safe alphabet. base64url must round-trip
 * arbitrary bytes and refuse foreign characters and impossible lengths. SHA-256 hex must match a
 * known digest, and constant_time_equal must agree with == even for different lengths. libsodium
 * is set up once for the whole suite.
 */
#include "auth/crypto.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace domivel::dataservice::auth {
namespace {

class Crypto : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensure_sodium(); }
};

TEST_F(Crypto, UuidsAreVersionFourAndDistinct) {
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto id = random_uuid();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(Crypto, TokensAreUrlSafeAndCarryTheirEntropy) {
    const auto token = random_token(32);
    // The test expects 32 bytes as unpadded base64url: 32 × 4 / 3 rounded up gives 43 characters.
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_NE(random_token(32), token);
}

TEST_F(Crypto, Base64UrlRoundTripsAndRejectsForeignAlphabets) {
    // The explicit length 7 keeps the embedded NUL byte, which a plain C-string constructor would
    // stop at.
    const std::string bytes("\xfb\xff\x00\x01 é", 7);
    const auto encoded = base64url_encode(bytes);
    EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(base64url_decode(encoded), bytes);
    EXPECT_EQ(base64url_decode(""), std::string());
    for (const char* bad : {"+/8", "ab==", "a b", "a", "é"}) EXPECT_FALSE(base64url_decode(bad)) << bad;
}

TEST_F(Crypto, Sha256MatchesTheStandardVector) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Crypto, ConstantTimeEqualityIsPlainEquality) {
    EXPECT_TRUE(constant_time_equal("", ""));
    EXPECT_TRUE(constant_time_equal("key", "key"));
    EXPECT_FALSE(constant_time_equal("key", "kez"));
    EXPECT_FALSE(constant_time_equal("key", "key2"));
}

}  // namespace
}  // namespace domivel::dataservice::auth
