// Tables generated at build time from the test page folders.
#pragma once

#include "domivel/assets/asset_table.hpp"

namespace domivel::desktop {

const assets::AssetTable& fixture_pages() noexcept;          // fixture-dist/
const assets::AssetTable& fixture_without_index() noexcept;  // fixture-no-index/

}  // namespace domivel::desktop
