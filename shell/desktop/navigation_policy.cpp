// Navigation classification for the window's web view.
#include "navigation_policy.hpp"

#include <array>

namespace domivel::desktop {
namespace {

bool starts_with_own_origin(std::string_view url) {
  const std::string origin = std::string(app_scheme) + "://" + std::string(app_host);
  if (!url.starts_with(origin)) return false;
  const std::string_view rest = url.substr(origin.size());
  // Exactly our host: "domivel://app.example/" or "domivel://app:80/" is someone else.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

std::string app_url(std::string_view path) {
  std::string url = std::string(app_scheme) + "://" + std::string(app_host) + "/";
  url += path.starts_with('/') ? path.substr(1) : path;
  return url;
}

NavigationPolicy::NavigationPolicy(std::string_view external_open_pattern)
    : external_open_(std::string(external_open_pattern), std::regex::ECMAScript) {}

NavigationTarget NavigationPolicy::classify(std::string_view url) const {
  if (starts_with_own_origin(url)) return NavigationTarget::load_in_window;
  // Downloads of generated files start as a navigation to a blob of our origin.
  constexpr std::string_view blob_prefix = "blob:";
  if (url.starts_with(blob_prefix) && starts_with_own_origin(url.substr(blob_prefix.size())))
    return NavigationTarget::load_in_window;
  // Empty frames never leave the page.
  constexpr std::array<std::string_view, 2> blank_documents = {"about:blank", "about:srcdoc"};
  for (const std::string_view blank : blank_documents)
    if (url == blank) return NavigationTarget::load_in_window;
  if (std::regex_search(url.begin(), url.end(), external_open_))
    return NavigationTarget::open_externally;
  return NavigationTarget::refuse;
}

}  // namespace domivel::desktop
