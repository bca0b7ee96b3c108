// Turns SQLite failures into PostgreSQL's error codes and wording, so the data client sees the
// same {code, message, details, hint} as from a hosted project.
#pragma once

#include "db/database.hpp"
#include "rest/query_compiler.hpp"
#include "rest/rest_error.hpp"
#include "schema/catalogue.hpp"

#include <string>
#include <utility>
#include <vector>

namespace domivel::dataservice::rest {

struct WriteFailure {
    const schema::Table& table;
    Operation operation;
    // The column values being written, when one row's values are known.
    const std::vector<std::pair<std::string, db::Value>>* values = nullptr;
    // The rows being updated or deleted (JSON array of rowids), when known.
    std::string target_rowids;
};

// Maps a failed write. Foreign-key failures are diagnosed with read-only queries on `db`,
// which must still be inside the failed write's transaction.
RestError map_write_error(const db::Error& error, db::Database& db,
                          const schema::Catalogue& catalogue, const WriteFailure& failure);

// Maps any other database failure (busy, I/O…).
RestError map_database_error(const db::Error& error);

std::string value_as_text(const db::Value& value);

}  // namespace domivel::dataservice::rest
