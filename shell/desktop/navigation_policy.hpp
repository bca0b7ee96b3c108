// Decides where a URL the page navigates to belongs: in the window (our own origin), with the
// system's handler (links allowed to leave), or nowhere.
#pragma once

#include <regex>
#include <string>
#include <string_view>

namespace domivel::desktop {

inline constexpr std::string_view app_scheme = "domivel";
inline constexpr std::string_view app_host = "app";

// "domivel://app/" followed by a path of the embedded files.
std::string app_url(std::string_view path);

enum class NavigationTarget {
  load_in_window,    // our own pages and the blob URLs they create
  open_externally,   // handed to the system's handler; the window stays where it is
  refuse,            // anything else (a dropped file, a foreign scheme…)
};

class NavigationPolicy {
 public:
  explicit NavigationPolicy(std::string_view external_open_pattern);
  NavigationTarget classify(std::string_view url) const;

 private:
  std::regex external_open_;
};

}  // namespace domivel::desktop
