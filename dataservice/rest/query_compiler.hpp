// Compiles a parsed request into parameterised SQL over the catalogue, applying the access
// rules of every table it touches. A read becomes ONE statement whose first column is the
// finished JSON body.
#pragma once

#include "core/caller.hpp"
#include "rest/access_rules.hpp"
#include "rest/query_parser.hpp"
#include "rest/sql_builder.hpp"
#include "schema/catalogue.hpp"

#include <string>
#include <vector>

namespace domivel::dataservice::rest {

struct CompiledSql {
    std::string sql;
    std::vector<db::Value> params;
};

enum class Operation { read, insert, update, remove };

class QueryCompiler {
public:
    QueryCompiler(const schema::Catalogue& catalogue, const AccessRules& rules,
                  const Caller& caller)
        : catalogue_(catalogue), rules_(rules), caller_(caller) {}

    // Columns of the result: body (JSON array text, NULL when !with_body), the page's row
    // count, and the total row count (NULL unless with_total).
    CompiledSql read(const schema::Table& table, const ParsedQuery& query, bool with_body,
                     bool with_total) const;

    // The JSON array of the rows whose rowids are listed in the bound JSON array, shaped by
    // the query's select list (filters are not applied again). Columns: body, row count.
    CompiledSql representation(const schema::Table& table, const ParsedQuery& query,
                               const std::string& rowids_json) const;

    // The rowids of the rows an update or delete may touch: the query's filters and the
    // operation's rule. One column: rowid.
    CompiledSql target_rows(const schema::Table& table, const ParsedQuery& query,
                            Operation operation) const;

    // Counts the listed rows (bound JSON array of rowids) that fail the rule for new rows of
    // `operation`, including references to rows the caller may not see. One column: count.
    // Empty sql when the caller bypasses the rules.
    CompiledSql rejected_new_rows(const schema::Table& table, Operation operation,
                                  const std::string& rowids_json) const;

    // Checks one row before it is inserted, as row-level security does ahead of constraints:
    // ?1…?n take the row's values in `columns` order; one column, true when refused. Empty
    // sql when the caller bypasses the rules.
    CompiledSql rejected_candidate(const schema::Table& table,
                                   const std::vector<std::string>& columns) const;

    // The same for rows about to be updated: ?1…?n take the new values of `columns`, ?n+1 the
    // JSON array of the target rowids; one column, the number of refused rows.
    CompiledSql rejected_update(const schema::Table& table,
                                const std::vector<std::string>& columns) const;

    // Throws 42501 when the caller may not do `operation` on `table` at all.
    void require_permission(const schema::Table& table, Operation operation) const;

    // Throws the 42703 "column … does not exist" error, with a hint when a column is close.
    [[noreturn]] static void unknown_column(const schema::Table& table, std::string_view column);

private:
    friend class Compilation;

    const schema::Catalogue& catalogue_;
    const AccessRules& rules_;
    const Caller& caller_;
};

// The "Perhaps you meant" candidate: the closest name within a small edit distance.
std::optional<std::string> closest_name(std::string_view wanted,
                                        const std::vector<std::string>& names);

}  // namespace domivel::dataservice::rest
