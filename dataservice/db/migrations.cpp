#include "db/migrations.hpp"

#include <string>

namespace domivel::dataservice::db {
namespace {

void ensure_journal(Database& db) {
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS schema_migrations (
            component  TEXT    NOT NULL,
            version    INTEGER NOT NULL,
            name       TEXT    NOT NULL,
            applied_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now')),
            PRIMARY KEY (component, version)
        ))sql");
}

}  // namespace

int applied_version(Database& db, std::string_view component) {
    ensure_journal(db);
    Statement query = db.prepare(
        "SELECT coalesce(max(version), 0) FROM schema_migrations WHERE component = ?1");
    query.bind(1, component);
    query.step();
    return static_cast<int>(query.column_int64(0));
}

void apply_migrations(Database& db, std::string_view component,
                      std::span<const Migration> migrations) {
    int previous = 0;
    for (const Migration& m : migrations) {
        if (m.version <= previous) {
            throw Error(SQLITE_MISUSE, "migrations of " + std::string(component) +
                                           " are not in strictly increasing order");
        }
        previous = m.version;
    }

    const int current = applied_version(db, component);
    if (current > previous) {
        throw Error(SQLITE_ERROR, "the data folder holds " + std::string(component) +
                                      " schema version " + std::to_string(current) +
                                      ", newer than this program knows (" +
                                      std::to_string(previous) + ")");
    }

    for (const Migration& m : migrations) {
        if (m.version <= current) continue;
        Transaction transaction(db, Transaction::Mode::immediate);
        db.exec(m.sql);
        Statement record = db.prepare(
            "INSERT INTO schema_migrations (component, version, name) VALUES (?1, ?2, ?3)");
        record.bind(1, component);
        record.bind(2, m.version);
        record.bind(3, m.name);
        record.step();
        transaction.commit();
    }
}

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

}  // namespace domivel::dataservice::db
