#include "realtime/change_journal.hpp"

#include "db/sql_quote.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <utility>

namespace domivel::dataservice::realtime {
namespace {

using db::quote_identifier;
using db::quote_literal;

// Only changes made while the service runs matter, so the journal is made afresh at each start.
// AUTOINCREMENT: sequence numbers are never reused, even after the table was emptied, so
// "after the last one taken" stays right.
constexpr std::string_view journal_sql = R"sql(
DROP TABLE IF EXISTS rt_change_journal;
CREATE TABLE rt_change_journal (
    seq         INTEGER PRIMARY KEY AUTOINCREMENT,
    table_name  TEXT NOT NULL,
    row_id      INTEGER NOT NULL,
    change_type TEXT NOT NULL,
    record      TEXT,
    old_record  TEXT
);
)sql";

// Rows taken are deleted in batches: a delete is a commit of its own, with its own sync.
constexpr std::int64_t delete_batch = 64;

// A column's value as the REST answers show it: booleans as true/false, JSON columns as JSON.
// json_object refuses BLOBs, which no column should hold; one must not fail the write.
std::string json_value(const schema::Column& column, std::string_view row) {
    const std::string ref = std::string(row) + "." + quote_identifier(column.name);
    switch (column.type) {
        case schema::ColumnType::boolean:
            return "CASE WHEN " + ref + " IS NULL THEN NULL WHEN " + ref +
                   " THEN json('true') ELSE json('false') END";
        case schema::ColumnType::jsonb:
            return "CASE WHEN json_valid(" + ref + ") THEN json(" + ref + ") ELSE " + ref + " END";
        default: return "iif(typeof(" + ref + ") = 'blob', NULL, " + ref + ")";
    }
}

std::string row_object(const schema::Table& table, std::string_view row) {
    std::string out = "json_object(";
    bool first = true;
    for (const auto& column : table.columns) {
        if (!first) out += ", ";
        first = false;
        out += quote_literal(column.name) + ", " + json_value(column, row);
    }
    return out + ")";
}

std::string trigger_name(const schema::Table& table, std::string_view kind) {
    return quote_identifier("rt_" + table.name + "_" + std::string(kind));
}

std::string utc_now_text() {
    const auto now = std::chrono::system_clock::now();
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, static_cast<int>(millis % 1000));
    return text.data();
}

// Creates the journal and the triggers; returns `db` for the member initialisers.
db::Database& install(db::Database& db, const schema::Catalogue& catalogue,
                      std::span<const std::string> tables) {
    db::Transaction transaction(db);
    std::vector<std::string> old_triggers;
    {
        auto list = db.prepare(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'rt\\_%' ESCAPE '\\'");
        while (list.step()) old_triggers.emplace_back(list.column_text(0));
    }
    for (const auto& name : old_triggers) db.exec("DROP TRIGGER " + quote_identifier(name));
    for (const auto& name : tables) {
        if (const schema::Table* table = catalogue.table(name)) db.exec(capture_triggers_sql(*table));
    }
    db.exec(journal_sql);
    transaction.commit();
    return db;
}

}  // namespace

std::vector<Change> merge_follow_ups(std::vector<Change> changes, const std::vector<std::int64_t>& row_ids) {
    std::vector<Change> merged;
    merged.reserve(changes.size());
    std::map<std::pair<std::string, std::int64_t>, std::size_t> latest;  // row → index in merged
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Change& change = changes[i];
        const auto key = std::make_pair(change.table, row_ids[i]);
        if (const auto found = latest.find(key); found != latest.end()) {
            Change& earlier = merged[found->second];
            // Journalled after what it continues: the row's state runs on.
            if (change.type == "UPDATE" && earlier.type != "DELETE" && earlier.record == change.old_record) {
                earlier.record = std::move(change.record);
                continue;
            }
            // Journalled before what it continues (a trigger fired before the capture trigger of
            // the statement that started it): that statement's kind and old row, this row.
            if (earlier.type == "UPDATE" && change.type != "DELETE" && change.record == earlier.old_record) {
                earlier.type = std::move(change.type);
                earlier.old_record = std::move(change.old_record);
                continue;
            }
        }
        latest[key] = merged.size();
        merged.push_back(std::move(change));
    }
    return merged;
}

std::string capture_triggers_sql(const schema::Table& table) {
    const std::string target = quote_identifier(table.name);
    const std::string name = quote_literal(table.name);
    std::string sql;
    sql += "CREATE TRIGGER " + trigger_name(table, "insert") + " AFTER INSERT ON " + target +
           " BEGIN INSERT INTO rt_change_journal (table_name, row_id, change_type, record) VALUES (" +
           name + ", NEW.rowid, 'INSERT', " + row_object(table, "NEW") + "); END;\n";
    sql += "CREATE TRIGGER " + trigger_name(table, "update") + " AFTER UPDATE ON " + target +
           " BEGIN INSERT INTO rt_change_journal (table_name, row_id, change_type, record, old_record) "
           "VALUES (" + name + ", NEW.rowid, 'UPDATE', " + row_object(table, "NEW") + ", " +
           row_object(table, "OLD") + "); END;\n";
    sql += "CREATE TRIGGER " + trigger_name(table, "delete") + " AFTER DELETE ON " + target +
           " BEGIN INSERT INTO rt_change_journal (table_name, row_id, change_type, old_record) VALUES (" +
           name + ", OLD.rowid, 'DELETE', " + row_object(table, "OLD") + "); END;\n";
    return sql;
}

ChangeJournal::ChangeJournal(db::Database& db, const schema::Catalogue& catalogue,
                             std::span<const std::string> tables)
    : read_(install(db, catalogue, tables).prepare(
          "SELECT seq, table_name, row_id, change_type, record, old_record FROM rt_change_journal "
          "WHERE seq > ?1 ORDER BY seq")),
      last_(db.prepare("SELECT max(seq), count(*) FROM rt_change_journal WHERE seq > ?1")),
      delete_(db.prepare("DELETE FROM rt_change_journal WHERE seq <= ?1")),
      read_synchronous_(db.prepare("PRAGMA synchronous")) {}

std::optional<std::vector<Change>> ChangeJournal::take(db::Database& db, bool wanted) {
    // Inside an open transaction nothing is committed yet.
    if (db.in_transaction()) return std::nullopt;
    if (sqlite3_total_changes64(db.handle()) == seen_total_changes_) return std::nullopt;

    std::vector<Change> changes;
    if (wanted) {
        const std::string now = utc_now_text();
        std::vector<std::int64_t> row_ids;
        read_.reset();
        read_.bind(1, last_seq_);
        while (read_.step()) {
            Change change;
            change.seq = read_.column_int64(0);
            change.table = std::string(read_.column_text(1));
            row_ids.push_back(read_.column_int64(2));
            change.type = std::string(read_.column_text(3));
            change.record = std::string(read_.column_text(4));
            change.old_record = std::string(read_.column_text(5));
            change.commit_timestamp = now;
            last_seq_ = change.seq;
            changes.push_back(std::move(change));
        }
        read_.reset();
        undeleted_ += static_cast<std::int64_t>(changes.size());
        changes = merge_follow_ups(std::move(changes), row_ids);
    } else {
        last_.reset();
        last_.bind(1, last_seq_);
        if (last_.step() && !last_.column_is_null(0)) {
            last_seq_ = last_.column_int64(0);
            undeleted_ += last_.column_int64(1);
        }
        last_.reset();
    }
    seen_total_changes_ = sqlite3_total_changes64(db.handle());
    return changes;
}

void ChangeJournal::forget_taken(db::Database& db) {
    if (undeleted_ < delete_batch || db.in_transaction()) return;
    // Losing this delete in a crash is harmless (the journal is made afresh at start), so it
    // need not wait for the disk as the service's own writes do.
    read_synchronous_.reset();
    const std::int64_t synchronous = read_synchronous_.step() ? read_synchronous_.column_int64(0) : 2;
    read_synchronous_.reset();
    db.exec("PRAGMA synchronous = OFF");
    const auto restore = [&] { db.exec("PRAGMA synchronous = " + std::to_string(synchronous)); };
    try {
        delete_.reset();
        delete_.bind(1, last_seq_);
        delete_.step();
        delete_.reset();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    undeleted_ = 0;
    seen_total_changes_ = sqlite3_total_changes64(db.handle());
}

}  // namespace domivel::dataservice::realtime
