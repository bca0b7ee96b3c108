/*
 * Decides whether a caller may see one captured row by running the table's read rule in SQL
 * against that row. visibility_sql builds a query that unpacks the row's JSON into a one-row
 * subquery named captured, with one column per table column. visible prepares that query once per
 * table, keeps it in statements_, and binds the row and the caller's user id for each check.
 */
#include "realtime/row_visibility.hpp"

#include "db/sql_quote.hpp"

namespace domivel::dataservice::realtime {
namespace {

using db::quote_identifier;

// A JSON path literal for one key: '$."name"'.
std::string key_path(std::string_view name) {
    std::string out = "'$.\"";
    for (char c : name) {
        // Single quotes are doubled for the SQL literal, and double quotes and backslashes are
        // escaped for the path key: it's gives '$."it''s"'.
        if (c == '\'') out += '\'';
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"'";
}

}  // namespace

std::string visibility_sql(const schema::Table& table, std::string_view read_rule) {
    std::string fields;
    for (const auto& column : table.columns) {
        if (!fields.empty()) fields += ", ";
        fields += "json_extract(?1, " + key_path(column.name) + ") AS " + quote_identifier(column.name);
    }
    // A table without columns still yields a valid SELECT.
    if (fields.empty()) fields = "NULL AS unused";
    // coalesce turns a NULL rule result into 0, so such a row is not visible.
    return "SELECT coalesce((" + rest::expand_predicate(read_rule, "captured", "?2") +
           "), 0) FROM (SELECT " + fields + ") AS captured";
}

bool RowVisibility::visible(db::Database& db, std::string_view table_name, const Caller& caller,
                            std::string_view row_json) {
    if (caller.is_service()) return true;
    // Anonymous callers read no table, as on /rest.
    if (caller.is_anon()) return false;
    const rest::TableRules* rules = rules_.find(table_name);
    const schema::Table* table = catalogue_.table(table_name);
    if (!rules || !rules->read || !table) return false;

    auto found = statements_.find(table_name);
    if (found == statements_.end()) {
        found = statements_.emplace(std::string(table_name), db.prepare(visibility_sql(*table, *rules->read))).first;
    }
    db::Statement& statement = found->second;
    statement.reset();
    statement.bind(1, row_json);
    statement.bind(2, caller.user_id);
    const bool admitted = statement.step() && statement.column_int64(0) != 0;
    // Reset again after reading, so the cached statement is not left mid-step between calls.
    statement.reset();
    return admitted;
}

}  // namespace domivel::dataservice::realtime
