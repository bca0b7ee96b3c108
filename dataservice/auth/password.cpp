#include "auth/password.hpp"

#include <sodium.h>

#include <stdexcept>

namespace domivel::dataservice::auth {
namespace {

// Argon2id with 19 MiB and two passes: OWASP's recommended minimum, which keeps a sign-in
// near a tenth of a second on a modest laptop. The parameters are stored in each hash, so
// they can be raised later without invalidating existing passwords.
constexpr unsigned long long password_ops_limit = 2;
constexpr std::size_t password_mem_limit = 19 * 1024 * 1024;

}  // namespace

std::string hash_password(std::string_view password) {
    std::string out(crypto_pwhash_STRBYTES, '\0');
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(),
                              password_ops_limit, password_mem_limit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    out.resize(out.find('\0'));
    return out;
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
    // libsodium wants a NUL-terminated hash string no longer than crypto_pwhash_STRBYTES.
    if (stored_hash.empty() || stored_hash.size() >= crypto_pwhash_STRBYTES) return false;
    if (stored_hash.rfind("$argon2id$", 0) != 0) return false;
    const std::string terminated(stored_hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

std::size_t password_length(std::string_view password) {
    std::size_t count = 0;
    for (const char c : password) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace domivel::dataservice::auth
