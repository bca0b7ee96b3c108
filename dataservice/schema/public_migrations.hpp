// The public tables the page reads and writes, as numbered migrations of component "public".
#pragma once

#include "db/migrations.hpp"

#include <span>
#include <string_view>

namespace domivel::dataservice::schema {

inline constexpr std::string_view public_component = "public";

std::span<const db::Migration> public_migrations();

// Creates or upgrades the public tables.
void apply_public_migrations(db::Database& db);

// SQL expressions the migrations use as column defaults; also handy for writers outside the
// REST engine (sign-up, server functions) that insert rows themselves.
inline constexpr std::string_view sql_now =
    "strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now')";
inline constexpr std::string_view sql_new_uuid =
    "lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || "
    "substr(hex(randomblob(2)), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || "
    "substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))";

}  // namespace domivel::dataservice::schema
