/*
 * Translates SQLite write and database errors into RestError values with PostgreSQL SQLSTATE codes
 * and wording. map_write_error dispatches on the extended result code, taking column names from
 * the SQLite message text and values from the WriteFailure. Foreign-key failures go to
 * foreign_key_error, which runs probe queries on the same connection to find the missing or
 * still-referenced key. Codes not handled there fall through to map_database_error, keyed on the
 * primary code, with a 500 as the last resort.
 */
#include "rest/error_mapping.hpp"

#include "rest/sql_builder.hpp"

#include <cstdio>

namespace domivel::dataservice::rest {
namespace {

// "NOT NULL constraint failed: t.col" → the text after the prefix.
std::string after(std::string_view message, std::string_view prefix) {
    // Text after the first occurrence of prefix, or empty when the prefix is absent: "UNIQUE
    // constraint failed: t.a" gives "t.a".
    const auto at = message.find(prefix);
    return at == std::string_view::npos ? std::string() : std::string(message.substr(at + prefix.size()));
}

// Splits on ", " and drops everything up to the first dot of each item: "payments.user_id,
// payments.due_date" gives {"user_id", "due_date"}; empty input gives an empty vector.
std::vector<std::string> columns_of(const std::string& list) {
    // "t.a, t.b" → {"a", "b"}
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(", ", start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        const auto dot = item.find('.');
        out.push_back(dot == std::string::npos ? item : item.substr(dot + 1));
        start = end + 2;
    }
    return out;
}

// Linear lookup among the written pairs; nullptr when no values are known or the column was not
// written.
const db::Value* written(const WriteFailure& f, std::string_view column) {
    if (!f.values) return nullptr;
    for (const auto& [name, value] : *f.values) {
        if (name == column) return &value;
    }
    return nullptr;
}

RestError foreign_key_error(db::Database& db, const schema::Catalogue& catalogue,
                            const WriteFailure& f) {
    // A written reference to a missing row.
    if (f.operation == Operation::insert || f.operation == Operation::update) {
        // Each written, non-null foreign-key column is probed against its parent table; the first
        // value with no parent row is reported in the details. Null or unwritten columns are
        // skipped because they cannot break the reference.
        for (const auto& fk : f.table.foreign_keys) {
            const db::Value* value = written(f, fk.column);
            if (!value || std::holds_alternative<std::nullptr_t>(*value)) continue;
            db::Statement probe = db.prepare("SELECT 1 FROM " + SqlBuilder::quote(fk.foreign_table) +
                                             " WHERE " + SqlBuilder::quote(fk.foreign_column) +
                                             " = ?1");
            probe.bind(1, *value);
            if (probe.step()) continue;
            return RestError(409, "23503",
                             "insert or update on table \"" + f.table.name +
                                 "\" violates foreign key constraint \"" + fk.name + "\"",
                             "Key (" + fk.column + ")=(" + value_as_text(*value) +
                                 ") is not present in table \"" + fk.foreign_table + "\".");
        }
    }
    // A row that other rows still reference.
    if (!f.target_rowids.empty()) {
        // For each table that references this one, looks for a child row whose column matches a
        // parent column of the targeted rows; json_each expands the JSON array of rowids, and the
        // first hit supplies the referenced value for the details.
        for (const auto* fk : catalogue.references_to(f.table.name)) {
            db::Statement probe = db.prepare(
                "SELECT child." + SqlBuilder::quote(fk->column) + " FROM " +
                SqlBuilder::quote(fk->table) + " AS child WHERE child." +
                SqlBuilder::quote(fk->column) + " IN (SELECT parent." +
                SqlBuilder::quote(fk->foreign_column) + " FROM " +
                SqlBuilder::quote(f.table.name) +
                " AS parent WHERE parent.rowid IN (SELECT value FROM json_each(?1))) LIMIT 1");
            probe.bind(1, f.target_rowids);
            if (!probe.step()) continue;
            return RestError(409, "23503",
                             "update or delete on table \"" + f.table.name +
                                 "\" violates foreign key constraint \"" + fk->name +
                                 "\" on table \"" + fk->table + "\"",
                             "Key (" + fk->foreign_column + ")=(" +
                                 value_as_text(probe.column_value(0)) +
                                 ") is still referenced from table \"" + fk->table + "\".");
        }
    }
    // Fallback when neither probe finds the culprit; only the wording depends on whether the
    // operation was a remove.
    return RestError(409, "23503",
                     f.operation == Operation::remove
                         ? "update or delete on table \"" + f.table.name +
                               "\" violates a foreign key constraint"
                         : "insert or update on table \"" + f.table.name +
                               "\" violates a foreign key constraint");
}

}  // namespace

std::string value_as_text(const db::Value& value) {
    return std::visit([](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return "null";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.15g", v);
            return buffer;
        } else {
            return v;
        }
    }, value);
}

RestError map_write_error(const db::Error& error, db::Database& db,
                          const schema::Catalogue& catalogue, const WriteFailure& f) {
    const std::string_view message = error.what();
    // Extended codes tell the constraint kinds apart; anything not listed falls through to the
    // primary-code mapping below.
    switch (error.extended_code()) {
        case SQLITE_CONSTRAINT_NOTNULL: {
            const auto columns = columns_of(after(message, "constraint failed: "));
            // Only the first reported column is named; the name is empty when the message held no
            // parsable column list.
            const std::string column = columns.empty() ? std::string() : columns.front();
            return RestError(400, "23502",
                             "null value in column \"" + column + "\" of relation \"" +
                                 f.table.name + "\" violates not-null constraint");
        }
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY: {
            const auto columns = columns_of(after(message, "constraint failed: "));
            std::string name = f.table.name;
            // Uses the last unique key whose column list equals the parsed list in the same order;
            // otherwise the table name stands in as the constraint name.
            for (const auto& key : f.table.unique_keys) {
                if (key.columns == columns) name = key.name;
            }
            std::string keys, values;
            bool known = true;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                keys += (i ? ", " : "") + columns[i];
                const db::Value* v = written(f, columns[i]);
                // A single unwritten column drops the whole Key (...) detail rather than showing a
                // partial one.
                if (!v) known = false;
                else values += (i ? ", " : "") + value_as_text(*v);
            }
            return RestError(409, "23505",
                             "duplicate key value violates unique constraint \"" + name + "\"",
                             known ? std::optional<std::string>("Key (" + keys + ")=(" + values +
                                                                ") already exists.")
                                   : std::nullopt);
        }
        case SQLITE_CONSTRAINT_CHECK:
            return RestError(400, "23514",
                             "new row for relation \"" + f.table.name +
                                 "\" violates check constraint \"" +
                                 after(message, "CHECK constraint failed: ") + "\"");
        case SQLITE_CONSTRAINT_FOREIGNKEY: return foreign_key_error(db, catalogue, f);
        case SQLITE_CONSTRAINT_TRIGGER:
            // RAISE(ABORT, '…') in a trigger: the service's own rule, worded by the trigger.
            return RestError(400, "P0001", std::string(message));
        default: break;
    }
    return map_database_error(error);
}

RestError map_database_error(const db::Error& error) {
    // Busy or locked gives 503, a bare constraint code gives 23000, an oversized value gives 413,
    // and everything else gives a 500 carrying the raw SQLite message as details.
    switch (error.primary_code()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return RestError(503, "PGRST000", "The database is busy", error.what());
        case SQLITE_CONSTRAINT: return RestError(400, "23000", error.what());
        case SQLITE_TOOBIG: return RestError(413, "54000", "value too large");
        default: break;
    }
    return RestError(500, "XX000", "internal database error", error.what());
}

}  // namespace domivel::dataservice::rest
