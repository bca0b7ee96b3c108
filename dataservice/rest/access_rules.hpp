// Who may read and change which rows, declared once per table and applied by the query
// compiler to every statement, the way PostgreSQL's row-level security works: rows the caller
// may not see are skipped; a written row that would not be the caller's is refused (42501).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domivel::dataservice::rest {

// Predicates are SQL over one row, written with {row} for the row's table alias and {uid} for
// the signed-in caller's id (both substituted by the compiler; the id is bound, never spliced).
// An absent predicate means no signed-in caller may do that; the service role bypasses all.
struct TableRules {
    std::string table;
    std::optional<std::string> read;
    std::optional<std::string> insert_check;
    std::optional<std::string> update_using;
    std::optional<std::string> update_check;  // the new row; defaults to update_using
    std::optional<std::string> delete_using;
    // Columns that hold the owner's id; a write that leaves them out gets the caller's id.
    std::vector<std::string> owner_columns;
    // When set, signed-in callers may write only these columns (e.g. never their own role).
    std::optional<std::vector<std::string>> writable_columns;
};

class AccessRules {
public:
    explicit AccessRules(std::vector<TableRules> tables) : tables_(std::move(tables)) {}

    // The rules of the Domivel tables.
    static AccessRules standard();

    // Tables without rules are not exposed at all.
    const TableRules* find(std::string_view table) const;
    const std::vector<TableRules>& tables() const noexcept { return tables_; }

private:
    std::vector<TableRules> tables_;
};

// Replaces {row} and {uid} in a predicate.
std::string expand_predicate(std::string_view predicate, std::string_view row_alias,
                             std::string_view uid_placeholder);

}  // namespace domivel::dataservice::rest
