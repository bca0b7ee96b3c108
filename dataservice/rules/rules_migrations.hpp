// The service's own rules as migrations of component "rules": booking figures, notifications
// and the invitation e-mail queue. Applied after the public tables.
#pragma once

#include "db/migrations.hpp"

#include <span>
#include <string_view>

namespace domivel::dataservice::rules {

inline constexpr std::string_view rules_component = "rules";

std::span<const db::Migration> rules_migrations();

void apply_rules_migrations(db::Database& db);

}  // namespace domivel::dataservice::rules
