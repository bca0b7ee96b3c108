// Where e-mail links may send the browser after verification. Only the page's own origins are
// trusted, so a link can never be turned into an open redirect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace domivel::dataservice::auth {

// The address the service answers on, e.g. "http://127.0.0.1:54321".
std::string service_address(std::uint16_t port);

// True for the desktop page's origin "domivel://app" and for this service's own address
// (127.0.0.1 or localhost on `port`), followed by nothing or by a path, query or fragment.
bool is_allowed_redirect(std::string_view url, std::uint16_t port);

// `requested` when allowed, else the service's own address with a trailing slash.
std::string safe_redirect(std::string_view requested, std::uint16_t port);

}  // namespace domivel::dataservice::auth
