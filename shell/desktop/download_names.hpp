// Where a file the page downloads is saved: the suggested name's last component, in the
// downloads folder, never over an existing file ("name (1).ext", "name (2).ext"…).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace domivel::desktop {

// The last path component of a suggested name, or "telechargement" when nothing usable is left.
std::string safe_download_name(std::string_view suggested);

// First free path among folder/name, folder/"name (1).ext", …; `exists` tells what is taken.
std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace domivel::desktop
