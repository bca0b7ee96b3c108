// Whether a caller may read a row that a change carries: the table's read rule (the same
// rules the REST engine applies), evaluated in SQLite against the captured row rather than the
// live table, so a deleted row, or a row changed again since, is judged as it was.
#pragma once

#include "core/caller.hpp"
#include "db/database.hpp"
#include "rest/access_rules.hpp"
#include "schema/catalogue.hpp"

#include <map>
#include <string>
#include <string_view>

namespace domivel::dataservice::realtime {

class RowVisibility {
public:
    RowVisibility(const schema::Catalogue& catalogue, const rest::AccessRules& rules)
        : catalogue_(catalogue), rules_(rules) {}

    // `row_json` is a JSON object of the row's columns. Statements are prepared on `db` and
    // kept; use one connection for the object's whole life.
    bool visible(db::Database& db, std::string_view table, const Caller& caller,
                 std::string_view row_json);

private:
    const schema::Catalogue& catalogue_;
    const rest::AccessRules& rules_;
    std::map<std::string, db::Statement, std::less<>> statements_;
};

// The SELECT that answers 1 when the rule admits the row: ?1 the row as JSON, ?2 the caller's
// id. Exposed for tests.
std::string visibility_sql(const schema::Table& table, std::string_view read_rule);

}  // namespace domivel::dataservice::realtime
