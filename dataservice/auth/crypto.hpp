// Small cryptographic helpers on top of libsodium: random identifiers and tokens, hashing of
// tokens before they are stored, base64url and constant-time comparison.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace domivel::dataservice::auth {

// Throws std::runtime_error when libsodium cannot be initialised; call before any other helper.
void ensure_sodium();

// A random version-4 UUID in its canonical lower-case text form.
std::string random_uuid();

// `bytes` random bytes as unpadded base64url text (safe in URLs and file names).
std::string random_token(std::size_t bytes = 32);

// Lower-case hex SHA-256 of `text`; refresh and e-mail tokens are stored only as this digest.
std::string sha256_hex(std::string_view text);

std::string base64url_encode(std::string_view bytes);
// nullopt when `text` is not valid unpadded base64url.
std::optional<std::string> base64url_decode(std::string_view text);

// Compares without leaking where the first difference is (lengths may leak).
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace domivel::dataservice::auth
