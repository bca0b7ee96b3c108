#include "functions/function_migrations.hpp"

#include <array>

namespace domivel::dataservice::functions {
namespace {

// One number per booking, kept when the booking goes so that no number is ever issued twice.
constexpr std::string_view version1 = R"sql(
CREATE TABLE function_room_receipts (
    booking_id TEXT PRIMARY KEY NOT NULL,
    owner_id   TEXT NOT NULL,
    year       INTEGER NOT NULL,
    sequence   INTEGER NOT NULL CHECK (sequence >= 1),
    issued_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now')),
    UNIQUE (owner_id, year, sequence)
);
)sql";

constexpr std::array migrations{
    db::Migration{1, "room receipt numbers", version1},
};

}  // namespace

std::span<const db::Migration> function_migrations() { return migrations; }

void apply_function_migrations(db::Database& db) {
    db::apply_migrations(db, functions_component, function_migrations());
}

}  // namespace domivel::dataservice::functions
