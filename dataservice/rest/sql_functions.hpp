// SQL functions the compiled statements use, registered on each connection the engine uses:
// domivel_like(value, pattern) and domivel_ilike(value, pattern) with PostgreSQL's LIKE rules
// (% any run, _ one character, backslash escapes; like is case-sensitive, ilike folds case
// beyond ASCII, e.g. É matches é); domivel_json_members(object, key, json, …) appends members
// whose values are already JSON text to an object's text, and the aggregate
// domivel_json_array(json) joins JSON texts into an array in row order — neither parses again
// what SQLite's json functions already produced.
#pragma once

#include "db/database.hpp"

#include <string>
#include <string_view>

namespace domivel::dataservice::rest {

void register_sql_functions(db::Database& db);

bool like_match(std::string_view value, std::string_view pattern, bool fold_case);
std::u32string fold_case(std::u32string text);

}  // namespace domivel::dataservice::rest
