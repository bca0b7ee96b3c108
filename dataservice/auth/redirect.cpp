#include "auth/redirect.hpp"

#include <array>

namespace domivel::dataservice::auth {
namespace {

bool has_unsafe_character(std::string_view url) {
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '\\') return true;
    }
    return false;
}

// `url` is `origin` exactly, or `origin` followed by a path, query or fragment; anything else
// (more host characters, a port, user info…) names a different place.
bool starts_with_origin(std::string_view url, std::string_view origin) {
    if (url.substr(0, origin.size()) != origin) return false;
    if (url.size() == origin.size()) return true;
    const char next = url[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

}  // namespace

std::string service_address(std::uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

bool is_allowed_redirect(std::string_view url, std::uint16_t port) {
    if (url.empty() || url.size() > 2048 || has_unsafe_character(url)) return false;
    const std::string port_text = std::to_string(port);
    const std::array<std::string, 3> origins = {
        "domivel://app",
        "http://127.0.0.1:" + port_text,
        "http://localhost:" + port_text,
    };
    for (const auto& origin : origins) {
        if (starts_with_origin(url, origin)) {
            // "//" right after the origin would read as a new authority in some parsers.
            const std::string_view rest = url.substr(origin.size());
            return rest.substr(0, 2) != "//";
        }
    }
    return false;
}

std::string safe_redirect(std::string_view requested, std::uint16_t port) {
    if (is_allowed_redirect(requested, port)) return std::string(requested);
    return service_address(port) + "/";
}

}  // namespace domivel::dataservice::auth
