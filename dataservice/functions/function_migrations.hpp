// What the server functions keep for themselves, as migrations of component "functions":
// the receipt numbers issued per owner and year. Applied after the rules.
#pragma once

#include "db/migrations.hpp"

#include <span>
#include <string_view>

namespace domivel::dataservice::functions {

inline constexpr std::string_view functions_component = "functions";

std::span<const db::Migration> function_migrations();

void apply_function_migrations(db::Database& db);

}  // namespace domivel::dataservice::functions
