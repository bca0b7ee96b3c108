// The window icon compiled into the program (a PNG rendered from the page's favicon at build time).
#pragma once

#include <span>

namespace domivel::desktop {

std::span<const unsigned char> window_icon_png() noexcept;

}  // namespace domivel::desktop
