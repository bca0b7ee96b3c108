#include "schema/catalogue.hpp"

#include <algorithm>
#include <cctype>

namespace domivel::dataservice::schema {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // Casting through unsigned char keeps std::tolower defined for bytes above 127, such as those
    // in UTF-8 text.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}


std::string text_or_empty(const db::Statement& s, int column) {
    return std::string(s.column_text(column));
}

void read_columns(db::Database& db, Table& table) {
    db::Statement info = db.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                    "pragma_table_info(?1) ORDER BY cid");
    info.bind(1, table.name);
    std::vector<std::pair<int, std::string>> pk;
    while (info.step()) {
        Column c;
        c.name = text_or_empty(info, 0);
        c.declared_type = text_or_empty(info, 1);
        c.type = column_type_from_declared(c.declared_type);
        c.not_null = info.column_int64(2) != 0;
        if (!info.column_is_null(3)) c.default_sql = text_or_empty(info, 3);
        // The pk column holds the 1-based position within the primary key, or 0 for other columns.
        // Sorting by it gives key order, so PRIMARY KEY (b, a) yields {b, a}.
        const auto pk_position = static_cast<int>(info.column_int64(4));
        c.primary_key = pk_position > 0;
        if (c.primary_key) pk.emplace_back(pk_position, c.name);
        table.columns.push_back(std::move(c));
    }
    std::sort(pk.begin(), pk.end());
    for (auto& [position, name] : pk) table.primary_key.push_back(name);
    if (!table.primary_key.empty()) {
        // Registered as a unique key named <table>_pkey with primary set, so is_unique finds the
        // primary key like any other key.
        table.unique_keys.push_back({table.name + "_pkey", table.primary_key, true});
    }
}

void read_unique_keys(db::Database& db, Table& table) {
    db::Statement indexes = db.prepare(
        "SELECT name, origin FROM pragma_index_list(?1) WHERE \"unique\" = 1 AND origin <> 'pk'");
    indexes.bind(1, table.name);
    std::vector<std::string> names;
    while (indexes.step()) names.push_back(text_or_empty(indexes, 0));
    // The index names are collected first, so the listing statement is finished before any
    // per-index statement runs.
    for (const std::string& index : names) {
        db::Statement columns =
            db.prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
        columns.bind(1, index);
        UniqueKey key;
        while (columns.step()) key.columns.push_back(text_or_empty(columns, 0));
        // Automatic indexes of UNIQUE constraints are named sqlite_autoindex_…; use the
        // PostgreSQL naming instead.
        if (index.rfind("sqlite_autoindex_", 0) == 0) {
            // On a table t, an automatic index for UNIQUE (a, b) becomes t_a_b_key.
            key.name = table.name;
            for (const auto& c : key.columns) key.name += "_" + c;
            key.name += "_key";
        } else {
            key.name = index;
        }
        table.unique_keys.push_back(std::move(key));
    }
}

void read_foreign_keys(db::Database& db, Table& table) {
    // The subquery drops every key id that has a row with seq above 0, which means every
    // multi-column foreign key. Each remaining id then gives exactly one row.
    db::Statement fks = db.prepare(
        "SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?1) "
        "WHERE id NOT IN (SELECT id FROM pragma_foreign_key_list(?1) WHERE seq > 0) "
        "ORDER BY id");
    fks.bind(1, table.name);
    while (fks.step()) {
        ForeignKey fk;
        fk.table = table.name;
        fk.foreign_table = text_or_empty(fks, 1);
        fk.column = text_or_empty(fks, 2);
        // "to" is NULL when REFERENCES names only the table; Catalogue::read resolves the column
        // later.
        fk.foreign_column = fks.column_is_null(3) ? std::string() : text_or_empty(fks, 3);
        // For example, tenant_id on payments becomes payments_tenant_id_fkey.
        fk.name = table.name + "_" + fk.column + "_fkey";
        table.foreign_keys.push_back(std::move(fk));
    }
}

}  // namespace

ColumnType column_type_from_declared(std::string_view declared) {
    // Matching is exact after lowercasing. A declared type with a length or precision, such as
    // varchar(255) or numeric(10,2), therefore falls through to other.
    const std::string t = lower(declared);
    if (t == "text" || t == "varchar" || t == "character varying" || t == "citext") {
        return ColumnType::text;
    }
    if (t == "uuid") return ColumnType::uuid;
    if (t == "numeric" || t == "decimal" || t == "real" || t == "double precision" ||
        t == "float8" || t == "float4") {
        return ColumnType::numeric;
    }
    if (t == "integer" || t == "int" || t == "int4" || t == "int8" || t == "bigint" ||
        t == "smallint") {
        return ColumnType::integer;
    }
    if (t == "boolean" || t == "bool") return ColumnType::boolean;
    if (t == "date") return ColumnType::date;
    if (t == "timestamptz" || t == "timestamp with time zone") return ColumnType::timestamptz;
    if (t == "jsonb" || t == "json") return ColumnType::jsonb;
    return ColumnType::other;
}

std::string_view postgres_type_name(ColumnType type) {
    switch (type) {
        case ColumnType::text: return "text";
        case ColumnType::uuid: return "uuid";
        case ColumnType::numeric: return "numeric";
        case ColumnType::integer: return "integer";
        case ColumnType::boolean: return "boolean";
        case ColumnType::date: return "date";
        case ColumnType::timestamptz: return "timestamp with time zone";
        // Both jsonb and json report as json; other, and so any unmatched declared type, reports
        // as text.
        case ColumnType::jsonb: return "json";
        case ColumnType::other: break;
    }
    return "text";
}

const Column* Table::column(std::string_view wanted) const {
    for (const Column& c : columns) {
        if (c.name == wanted) return &c;
    }
    return nullptr;
}

bool Table::is_unique(const std::vector<std::string>& wanted) const {
    // Compares the whole ordered list: a key on (a, b) matches {a, b}, but neither {b, a} nor {a}.
    return std::any_of(unique_keys.begin(), unique_keys.end(), [&](const UniqueKey& key) {
        return key.columns == wanted;
    });
}

Catalogue Catalogue::read(db::Database& db) {
    Catalogue catalogue;
    // The backslash escape makes the underscore literal. Without it, LIKE's _ would also hide any
    // table named sqlite followed by any character. Tables come out in name order.
    db::Statement tables = db.prepare(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' AND name <> 'schema_migrations' ORDER BY name");
    while (tables.step()) {
        Table t;
        t.name = text_or_empty(tables, 0);
        catalogue.tables_.push_back(std::move(t));
    }
    // All tables are listed before any is examined, so the loop below can look up a foreign-key
    // target that sorts after the referencing table.
    for (Table& t : catalogue.tables_) {
        read_columns(db, t);
        read_unique_keys(db, t);
        read_foreign_keys(db, t);
    }
    // A foreign key without a named target column references the primary key.
    for (Table& t : catalogue.tables_) {
        for (ForeignKey& fk : t.foreign_keys) {
            if (!fk.foreign_column.empty()) continue;
            // Only a single-column primary key can serve as the target. Otherwise, or when the
            // table is absent, foreign_column stays empty.
            if (const Table* target = catalogue.table(fk.foreign_table);
                target && target->primary_key.size() == 1) {
                fk.foreign_column = target->primary_key.front();
            }
        }
    }
    return catalogue;
}

const Table* Catalogue::table(std::string_view name) const {
    for (const Table& t : tables_) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

// Includes self-references, in table-name order and then key order; the pointers point into
// tables_.
std::vector<const ForeignKey*> Catalogue::references_to(std::string_view name) const {
    std::vector<const ForeignKey*> out;
    for (const Table& t : tables_) {
        for (const ForeignKey& fk : t.foreign_keys) {
            if (fk.foreign_table == name) out.push_back(&fk);
        }
    }
    return out;
}

}  // namespace domivel::dataservice::schema
