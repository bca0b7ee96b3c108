/*
 * Checks an address character by character and lower-cases its ASCII letters. It requires exactly
 * one '@', a local part of 1 to 64 characters with no dot at either end and no ".." inside, and a
 * domain holding a dot that is neither first nor last.
 */
#include "auth/email_address.hpp"

#include <algorithm>
#include <cctype>

namespace domivel::dataservice::auth {
namespace {

bool allowed_local_character(unsigned char c) {
    // Bytes of 0x80 and above pass, so UTF-8 addresses are accepted; spaces, control characters,
    // quotes and angle brackets do not.
    return std::isalnum(c) || c >= 0x80 || std::string_view("!#$%&'*+-/=?^_`{|}~.").find(static_cast<char>(c)) != std::string_view::npos;
}

bool allowed_domain_character(unsigned char c) {
    return std::isalnum(c) || c >= 0x80 || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> normalise_email(std::string_view text) {
    if (text.size() < 3 || text.size() > 254) return std::nullopt;
    const auto at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (local.empty() || local.size() > 64 || domain.size() < 3) return std::nullopt;
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return std::nullopt;
    if (!std::all_of(local.begin(), local.end(), [](char c) { return allowed_local_character(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    if (!std::all_of(domain.begin(), domain.end(), [](char c) { return allowed_domain_character(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    const auto dot = domain.rfind('.');
    // dot is searched from the end, so "mail.example.org" passes while "example." and ".org" fail.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return std::nullopt;
    if (domain.front() == '.' || domain.front() == '-' || domain.find("..") != std::string_view::npos) return std::nullopt;

    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}

}  // namespace domivel::dataservice::auth
