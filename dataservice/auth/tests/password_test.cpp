#include "auth/crypto.hpp"
#include "auth/password.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::auth {
namespace {

class Passwords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensure_sodium(); }
};

TEST_F(Passwords, HashVerifiesOnlyTheSamePassword) {
    const auto hash = hash_password("motdepasse");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("motdepasse"), std::string::npos);
    EXPECT_TRUE(verify_password(hash, "motdepasse"));
    for (const char* wrong : {"", "motdepass", "motdepasse ", "Motdepasse", "motdepasse\n"}) {
        EXPECT_FALSE(verify_password(hash, wrong)) << wrong;
    }
}

TEST_F(Passwords, SamePasswordGetsADifferentSaltedHash) {
    const auto first = hash_password("secret-123");
    const auto second = hash_password("secret-123");
    EXPECT_NE(first, second);
    EXPECT_TRUE(verify_password(second, "secret-123"));
}

TEST_F(Passwords, PasswordsWithNulAndNonAsciiBytesAreHashedWhole) {
    const std::string with_nul("abc\0def", 7);
    const auto hash = hash_password(with_nul);
    EXPECT_TRUE(verify_password(hash, with_nul));
    EXPECT_FALSE(verify_password(hash, "abc"));
    const auto accented = hash_password("mötdepässé");
    EXPECT_TRUE(verify_password(accented, "mötdepässé"));
}

TEST_F(Passwords, DamagedOrForeignHashesNeverVerify) {
    for (const char* stored : {"", "plain-text", "$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA",
                               "$argon2id$garbage", "$2a$10$abcdefghijklmnopqrstuu"}) {
        EXPECT_FALSE(verify_password(stored, "plain-text")) << stored;
    }
    EXPECT_FALSE(verify_password(std::string(1000, 'x'), "x"));
}

TEST_F(Passwords, LengthCountsCharactersNotBytes) {
    EXPECT_EQ(password_length("abcdef"), 6u);
    EXPECT_EQ(password_length("éééé"), 4u);
    EXPECT_LT(password_length("ééééé"), minimum_password_length);
    EXPECT_EQ(password_length("👍👍👍👍👍👍"), 6u);
}

}  // namespace
}  // namespace domivel::dataservice::auth
