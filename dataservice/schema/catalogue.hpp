// What the database holds, read from SQLite itself: tables, their columns with PostgreSQL-like
// types, primary keys, unique keys and foreign keys. The REST engine checks every identifier
// of a request against it.
#pragma once

#include "db/database.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domivel::dataservice::schema {

enum class ColumnType { text, uuid, numeric, integer, boolean, date, timestamptz, jsonb, other };

// Maps a declared type such as "timestamptz" or "INTEGER" to the type the engine works with.
ColumnType column_type_from_declared(std::string_view declared);
std::string_view postgres_type_name(ColumnType type);

struct Column {
    std::string name;
    std::string declared_type;
    ColumnType type = ColumnType::other;
    bool not_null = false;
    std::optional<std::string> default_sql;  // the DEFAULT expression as written
    bool primary_key = false;
};

struct ForeignKey {
    std::string name;           // PostgreSQL-style constraint name: <table>_<column>_fkey
    std::string table;          // the referencing table
    std::string column;         // its column (single-column keys only)
    std::string foreign_table;  // the referenced table
    std::string foreign_column;
};

struct UniqueKey {
    std::string name;  // <table>_pkey, or the constraint/index name
    std::vector<std::string> columns;
    bool primary = false;
};

struct Table {
    std::string name;
    std::vector<Column> columns;        // in declaration order
    std::vector<std::string> primary_key;
    std::vector<UniqueKey> unique_keys;  // the primary key first when there is one
    std::vector<ForeignKey> foreign_keys;

    const Column* column(std::string_view name) const;
    // True when `columns` alone is the primary key or a unique key.
    bool is_unique(const std::vector<std::string>& columns) const;
};

class Catalogue {
public:
    // Reads every table except SQLite's own and the migration journal.
    static Catalogue read(db::Database& db);

    const Table* table(std::string_view name) const;
    const std::vector<Table>& tables() const noexcept { return tables_; }
    // Foreign keys of other tables (or the same) that reference `table`.
    std::vector<const ForeignKey*> references_to(std::string_view table) const;

private:
    std::vector<Table> tables_;
};

}  // namespace domivel::dataservice::schema
