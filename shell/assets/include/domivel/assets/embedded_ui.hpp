// The page's files compiled into the program (library domivel_embedded_ui, generated from the
// page's build output at build time).
#pragma once

#include "domivel/assets/asset_table.hpp"

namespace domivel::assets {

const AssetTable& embedded_ui() noexcept;

}  // namespace domivel::assets
