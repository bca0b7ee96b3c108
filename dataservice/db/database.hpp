// RAII access to one SQLite connection: the database, its prepared statements and transactions.
// A Database is used by one thread at a time; give each worker its own connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace domivel::dataservice::db {

// A failure reported by SQLite, with its extended result code.
class Error : public std::runtime_error {
public:
    Error(int extended_code, const std::string& message)
        : std::runtime_error(message), code_(extended_code) {}
    int extended_code() const noexcept { return code_; }
    int primary_code() const noexcept { return code_ & 0xff; }

private:
    int code_;
};

// A value bound to or read from a statement.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class Statement {
public:
    Statement(sqlite3* connection, sqlite3_stmt* handle) noexcept
        : connection_(connection), handle_(handle) {}

    void bind(int index, std::nullptr_t);
    void bind(int index, std::int64_t value);
    void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
    void bind(int index, double value);
    void bind(int index, std::string_view text);
    void bind(int index, const char* text) { bind(index, std::string_view(text)); }
    void bind(int index, const std::string& text) { bind(index, std::string_view(text)); }
    void bind(int index, const Value& value);
    int parameter_count() const noexcept;

    // Runs to the next row: true when a row is available, false when the statement is done.
    bool step();
    // Makes the statement runnable again; bindings stay until rebound or cleared.
    void reset() noexcept;
    void clear_bindings() noexcept;

    int column_count() const noexcept;
    bool column_is_null(int column) const noexcept;
    std::int64_t column_int64(int column) const noexcept;
    double column_double(int column) const noexcept;
    // Valid until the next step/reset.
    std::string_view column_text(int column) const noexcept;
    Value column_value(int column) const;

    sqlite3_stmt* handle() const noexcept { return handle_.get(); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
    };
    void check_bind(int rc) const;

    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, Finalizer> handle_;
};

class Database {
public:
    // Opens (creating when missing) a database file in WAL mode with synchronous=FULL,
    // foreign keys enforced and a busy timeout.
    static Database open(const std::filesystem::path& file);
    // A private in-memory database with the same settings (tests, tools).
    static Database open_in_memory();

    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;

    // Runs one or more statements that take no parameters and return no rows worth reading.
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);

    bool in_transaction() const noexcept;
    std::int64_t changes() const noexcept;
    sqlite3* handle() const noexcept { return handle_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
    };
    explicit Database(sqlite3* handle) noexcept : handle_(handle) {}
    static Database open_with(const std::string& name, int flags);

    std::unique_ptr<sqlite3, Closer> handle_;
};

// BEGIN … COMMIT, rolled back unless commit() ran. Inside an open transaction it nests as a
// savepoint, so helpers can be called from a caller's transaction.
class Transaction {
public:
    enum class Mode { deferred, immediate };

    explicit Transaction(Database& db, Mode mode = Mode::immediate);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();
    void rollback() noexcept;

private:
    Database& db_;
    bool nested_;
    bool open_ = true;
};

// Throws Error for a failed SQLite call on `connection`.
[[noreturn]] void throw_error(sqlite3* connection, int rc);

}  // namespace domivel::dataservice::db
