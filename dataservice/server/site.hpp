// Browser mode: the page's embedded files served at "/" with the same fallbacks and content types
// as in the desktop window, so the product also opens in any browser on this machine.
#pragma once

#include "core/http_answer.hpp"
#include "server/http_request.hpp"

#include <domivel/assets/asset_table.hpp>

#include <optional>

namespace domivel::dataservice {

// The answer for a GET or HEAD outside the API prefixes; nullopt for other methods or a miss.
std::optional<HttpAnswer> serve_site(const assets::AssetTable& table, const HttpRequest& request);

}  // namespace domivel::dataservice
