// Password hashes: Argon2id in libsodium's self-describing string form.
#pragma once

#include <string>
#include <string_view>

namespace domivel::dataservice::auth {

inline constexpr std::size_t minimum_password_length = 6;

// Throws std::runtime_error when the hash cannot be computed (out of memory).
std::string hash_password(std::string_view password);

// False for a wrong password and for a stored hash that is not a valid Argon2id string.
bool verify_password(std::string_view stored_hash, std::string_view password);

// Length in characters (UTF-8 code points), as the minimum length is counted.
std::size_t password_length(std::string_view password);

}  // namespace domivel::dataservice::auth
