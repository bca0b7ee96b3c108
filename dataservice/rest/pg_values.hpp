// Values typed like PostgreSQL: what a column accepts from a JSON body or a filter operand,
// converted to what SQLite stores. Invalid input gets PostgreSQL's codes and messages.
#pragma once

#include "db/database.hpp"
#include "schema/catalogue.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace domivel::dataservice::rest {

// A body value for `column`. A blank text given to an optional column that is not of a text
// type (a number, a date, an id…) is stored as NULL: forms send "" for fields left empty.
db::Value value_from_json(const schema::Column& column, const nlohmann::json& value);

// A filter operand for `column`, as written in the query string.
db::Value value_from_text(const schema::Column& column, std::string_view text);

// Individual conversions, exposed for tests and server functions. Each throws RestError.
db::Value parse_numeric(std::string_view text);
std::int64_t parse_integer(std::string_view text);
bool parse_boolean(std::string_view text);
std::string parse_date(std::string_view text);         // → YYYY-MM-DD
std::string parse_timestamptz(std::string_view text);  // → YYYY-MM-DDTHH:MM:SS.mmm+00:00 (UTC)
std::string parse_uuid(std::string_view text);         // → lower-case, hyphenated

}  // namespace domivel::dataservice::rest
