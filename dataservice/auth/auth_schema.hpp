// The tables of the sign-in service (component "auth"): accounts, sessions, refresh tokens and
// the single-use tokens of e-mailed links. They are never exposed through /rest.
#pragma once

#include "db/migrations.hpp"

#include <span>

namespace domivel::dataservice::auth {

inline constexpr std::string_view schema_component = "auth";

std::span<const db::Migration> auth_migrations();

}  // namespace domivel::dataservice::auth
