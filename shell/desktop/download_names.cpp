// Download file naming.
#include "download_names.hpp"

namespace domivel::desktop {

std::string safe_download_name(std::string_view suggested) {
  // Both separators: a name built on Windows may carry backslashes.
  const auto last_separator = suggested.find_last_of("/\\");
  std::string name(last_separator == std::string_view::npos ? suggested
                                                           : suggested.substr(last_separator + 1));
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == "..") return "telechargement";
  return name;
}

std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  const std::string name = safe_download_name(suggested);
  std::filesystem::path candidate = folder / name;
  if (!exists(candidate)) return candidate;

  // The extension starts at the last dot, unless the dot opens the name (".profile").
  const auto dot = name.find_last_of('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";
  for (unsigned n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace domivel::desktop
