// Thin adapter from a request URL to the asset table's resolution.
#include "asset_responses.hpp"

#include "domivel/assets/request.hpp"
#include "navigation_policy.hpp"

namespace domivel::desktop {

AssetResponse respond_to_app_request(const assets::AssetTable& files, std::string_view url) {
  const std::string origin = app_url("");  // "domivel://app/"
  AssetResponse not_found{404, "text/plain", "Not Found"};
  if (!url.starts_with(origin.substr(0, origin.size() - 1))) return not_found;
  std::string_view target = url.substr(origin.size() - 1);  // keeps the leading "/"
  if (target.empty()) target = "/";
  else if (target.front() != '/') return not_found;  // another host, e.g. "domivel://app2/"

  auto served = assets::resolve_request(files, target);
  if (!served) return not_found;
  return {200, std::string(served->content_type), std::move(served->body)};
}

}  // namespace domivel::desktop
