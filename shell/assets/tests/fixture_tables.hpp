// Tables generated at build time by domivel-embed from the test fixture folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "domivel/assets/asset_table.hpp"

namespace fixture_tables {

const domivel::assets::AssetTable& site() noexcept;      // fixtures/site
const domivel::assets::AssetTable& no_index() noexcept;  // fixtures/no-index
const domivel::assets::AssetTable& odd_names() noexcept; // names that need escaping

inline const std::filesystem::path kFixtures = DOMIVEL_ASSET_FIXTURES;

inline std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fixture_tables
