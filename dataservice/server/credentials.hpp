// The credentials a request carries: the API key (header, or query parameter for clients that
// cannot set headers) and the bearer token.
#pragma once

#include "server/http_request.hpp"

#include <optional>
#include <string>

namespace domivel::dataservice {

std::optional<std::string> api_key_of(const HttpRequest& request);

// The token of "Authorization: Bearer <token>" (scheme in any case), if present and not blank.
std::optional<std::string> bearer_token_of(const HttpRequest& request);

}  // namespace domivel::dataservice
