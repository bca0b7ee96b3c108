// The storage tables: buckets (the one bucket "uploads" is created here, readable by anyone)
// and the metadata of each stored object. The bytes live in files (file_store.hpp).
#pragma once

#include "db/migrations.hpp"

#include <span>
#include <string_view>

namespace domivel::dataservice::storage {

inline constexpr std::string_view schema_component = "storage";

std::span<const db::Migration> storage_migrations();

}  // namespace domivel::dataservice::storage
