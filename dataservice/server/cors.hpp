// Cross-origin rules: the desktop page (origin domivel://app) and pages in a browser may call
// the service; every path answers preflight requests.
#pragma once

#include "core/http_answer.hpp"
#include "server/http_request.hpp"

namespace domivel::dataservice {

// Adds the CORS headers every answer carries (allowed origin, exposed headers).
void add_cors_headers(HttpAnswer& answer);

// The answer to an OPTIONS preflight on any path.
HttpAnswer preflight_answer(const HttpRequest& request);

}  // namespace domivel::dataservice
