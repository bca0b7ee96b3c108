#include "db/database.hpp"

namespace domivel::dataservice::db {

void throw_error(sqlite3* connection, int rc) {
    const int extended = connection ? sqlite3_extended_errcode(connection) : rc;
    std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    // sqlite3_extended_errcode reports the last error of the connection, which may be a
    // different call's; trust it only when its primary code agrees with rc.
    throw Error((extended & 0xff) == (rc & 0xff) ? extended : rc, message);
}

// ---- Statement ----------------------------------------------------------------------------

void Statement::check_bind(int rc) const {
    if (rc != SQLITE_OK) throw_error(connection_, rc);
}

void Statement::bind(int index, std::nullptr_t) { check_bind(sqlite3_bind_null(handle(), index)); }

void Statement::bind(int index, std::int64_t value) {
    check_bind(sqlite3_bind_int64(handle(), index, value));
}

void Statement::bind(int index, double value) {
    check_bind(sqlite3_bind_double(handle(), index, value));
}

void Statement::bind(int index, std::string_view text) {
    check_bind(sqlite3_bind_text64(handle(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8));
}

void Statement::bind(int index, const Value& value) {
    std::visit([&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
            bind(index, std::string_view(v));
        } else {
            bind(index, v);
        }
    }, value);
}

int Statement::parameter_count() const noexcept { return sqlite3_bind_parameter_count(handle()); }

bool Statement::step() {
    const int rc = sqlite3_step(handle());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Read the error before reset() so the statement is left reusable.
    const int extended = sqlite3_extended_errcode(connection_);
    std::string message = sqlite3_errmsg(connection_);
    sqlite3_reset(handle());
    throw Error((extended & 0xff) == (rc & 0xff) ? extended : rc, message);
}

void Statement::reset() noexcept { sqlite3_reset(handle()); }

void Statement::clear_bindings() noexcept { sqlite3_clear_bindings(handle()); }

int Statement::column_count() const noexcept { return sqlite3_column_count(handle()); }

bool Statement::column_is_null(int column) const noexcept {
    return sqlite3_column_type(handle(), column) == SQLITE_NULL;
}

std::int64_t Statement::column_int64(int column) const noexcept {
    return sqlite3_column_int64(handle(), column);
}

double Statement::column_double(int column) const noexcept {
    return sqlite3_column_double(handle(), column);
}

std::string_view Statement::column_text(int column) const noexcept {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle(), column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(handle(), column))};
}

Value Statement::column_value(int column) const {
    switch (sqlite3_column_type(handle(), column)) {
        case SQLITE_NULL: return nullptr;
        case SQLITE_INTEGER: return column_int64(column);
        case SQLITE_FLOAT: return column_double(column);
        default: return std::string(column_text(column));
    }
}

// ---- Database -----------------------------------------------------------------------------

Database Database::open_with(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Database db(raw);  // owns the handle even when opening failed
    if (rc != SQLITE_OK) throw_error(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

Database Database::open(const std::filesystem::path& file) {
    Database db = open_with(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    return db;
}

Database Database::open_in_memory() {
    Database db = open_with(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec("PRAGMA foreign_keys=ON;");
    return db;
}

void Database::exec(std::string_view sql) {
    // sqlite3_exec needs a terminated string.
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(handle(), text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string what = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        const int extended = sqlite3_extended_errcode(handle());
        throw Error((extended & 0xff) == (rc & 0xff) ? extended : rc, what);
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(handle(), sql.data(), static_cast<int>(sql.size()), &raw,
                                      nullptr);
    Statement statement(handle(), raw);
    if (rc != SQLITE_OK) throw_error(handle(), rc);
    if (!raw) throw Error(SQLITE_MISUSE, "empty SQL statement");
    return statement;
}

bool Database::in_transaction() const noexcept { return sqlite3_get_autocommit(handle()) == 0; }

std::int64_t Database::changes() const noexcept { return sqlite3_changes64(handle()); }

// ---- Transaction --------------------------------------------------------------------------

Transaction::Transaction(Database& db, Mode mode) : db_(db), nested_(db.in_transaction()) {
    if (nested_) {
        db_.exec("SAVEPOINT domivel_nested");
    } else {
        db_.exec(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    }
}

Transaction::~Transaction() { rollback(); }

void Transaction::commit() {
    if (!open_) throw Error(SQLITE_MISUSE, "transaction already finished");
    db_.exec(nested_ ? "RELEASE domivel_nested" : "COMMIT");
    open_ = false;
}

void Transaction::rollback() noexcept {
    if (!open_) return;
    open_ = false;
    try {
        if (nested_) {
            db_.exec("ROLLBACK TO domivel_nested; RELEASE domivel_nested");
        } else if (db_.in_transaction()) {
            db_.exec("ROLLBACK");
        }
    } catch (const Error&) {
        // SQLite may already have rolled back after a severe error; nothing more to undo.
    }
}

}  // namespace domivel::dataservice::db
