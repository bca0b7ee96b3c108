// Numbered schema migrations, applied once each and recorded per component, so that an
// existing data folder is upgraded in place without losing its rows.
#pragma once

#include "db/database.hpp"

#include <span>
#include <string>
#include <string_view>

namespace domivel::dataservice::db {

struct Migration {
    int version;            // strictly increasing within a component, starting at 1
    std::string_view name;  // short description, recorded with the version
    std::string_view sql;   // one or more statements, run in one transaction
};

// Applies the migrations of `component` that the database has not seen yet, each in its own
// transaction together with its record in `schema_migrations`. Refuses a database that
// already holds a newer version of the component than the program knows.
void apply_migrations(Database& db, std::string_view component,
                      std::span<const Migration> migrations);

// Migration text with every `placeholder` replaced by `value` (the SQL templates' {now}, {uuid}…).
std::string replace_all(std::string text, std::string_view placeholder, std::string_view value);

// The highest version of `component` applied to the database, 0 when none.
int applied_version(Database& db, std::string_view component);

}  // namespace domivel::dataservice::db
