/*
 * Compiles parsed REST requests into SQLite SELECT statements with bound parameters, applying the
 * caller's per-table access rules. Each public QueryCompiler method builds a Compilation, which
 * holds one SqlBuilder for aliases and parameters and records which embed-scoped conditions have
 * been consumed. Reads go through object_expression, which turns each row into a json_object and
 * recurses through embed into tables linked by foreign keys; each level adds its join, visibility
 * and scoped conditions. Writes are checked by separate statements: target_rows picks the rowids
 * the caller may touch, the rejected_* methods count rows failing a check predicate, and
 * representation returns the written rows as JSON.
 */
#include "rest/query_compiler.hpp"

#include "rest/pg_values.hpp"
#include "rest/rest_error.hpp"

#include <algorithm>

namespace domivel::dataservice::rest {

namespace {

// json_object takes at most 127 arguments in SQLite's default build.
constexpr std::size_t max_object_keys = 63;
// Limit on nested embeds in a select list; embed throws once the depth passed down reaches it.
constexpr int max_embed_depth = 16;

// The JSON array of the objects in column o of a sub-select, in the sub-select's order (each
// object is already JSON text, so nothing is parsed again).
constexpr std::string_view json_array_of_o = "domivel_json_array(o)";

// Inlines a name as an SQL string literal instead of a bound parameter; it is given only column
// and table names that were first found in the schema.
std::string literal(std::string_view trusted_name) { return db::quote_literal(trusted_name); }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Empty parts are dropped first: scoped_conditions returns an empty string when no condition
// applies. If nothing remains, the result is "1", so a WHERE clause is always valid.
std::string where_of(std::vector<std::string> parts) {
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    return parts.empty() ? "1" : join(parts, " AND ");
}

std::vector<std::string> names_of(const schema::Table& table) {
    std::vector<std::string> names;
    for (const auto& c : table.columns) names.push_back(c.name);
    return names;
}

// Levenshtein distance using a single row: before row[j] is overwritten, it holds the previous
// row's value, and `diagonal` carries the previous row's value at j-1. For example, "cat" against
// "cut" gives 1 and "nmae" against "name" gives 2.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Anonymous callers get 401 and signed-in callers get 403, both with SQLSTATE 42501.
RestError permission_denied(const schema::Table& table, const Caller& caller) {
    return RestError(caller.is_anon() ? 401 : 403, "42501",
                     "permission denied for table " + table.name);
}

// One foreign key that links an embedding table to an embedded one, with its direction and whether
// the embed yields a single object or an array.
struct Relationship {
    const schema::ForeignKey* fk;
    bool parent_holds_key;  // the embedding table has the foreign key (many-to-one)
    // True when at most one embedded row can match, so the embed is rendered as an object or null
    // rather than an array.
    bool to_one;
};

}  // namespace

std::optional<std::string> closest_name(std::string_view wanted,
                                        const std::vector<std::string>& names) {
    std::optional<std::string> best;
    // The allowed distance grows with the length of the wanted name. For "nmae" (4 chars) the
    // bound is max(2, 1) + 1 = 3, so a distance of 2 or less is accepted. For a 12-char name the
    // bound is 5.
    std::size_t best_distance = std::max<std::size_t>(2, wanted.size() / 3) + 1;
    for (const auto& name : names) {
        const std::size_t d = edit_distance(wanted, name);
        // Strict comparison: on a tie the name met first is kept. If no name falls under the
        // bound, nullopt is returned and no hint is given.
        if (d < best_distance) {
            best_distance = d;
            best = name;
        }
    }
    return best;
}

// Always throws, so callers that dereference a column after `if (!column)` reach that line only
// when the column was found. The hint names the closest existing column, if any is close enough.
void QueryCompiler::unknown_column(const schema::Table& table, std::string_view column) {
    std::optional<std::string> hint;
    if (auto close = closest_name(column, names_of(table))) {
        hint = "Perhaps you meant to reference the column \"" + table.name + "." + *close + "\".";
    }
    throw RestError(400, "42703",
                    "column " + table.name + "." + std::string(column) + " does not exist",
                    std::nullopt, hint);
}

// The state of one compilation: the statement being built and which scoped conditions of the
// query have found their embed.
class Compilation {
public:
    // Holds references to the compiler's catalogue, rules and caller, so the compiler must outlive
    // the Compilation. There is one `used_` flag per query condition, and it is empty when no
    // query is given.
    Compilation(const QueryCompiler& compiler, const ParsedQuery* query)
        : catalogue_(compiler.catalogue_),
          rules_(compiler.rules_),
          caller_(compiler.caller_),
          query_(query),
          used_(query ? query->conditions.size() : 0, false) {}

    // A single builder is shared by every part of the statement, so aliases and bound parameters
    // never collide across the embeds and sub-selects of one query.
    SqlBuilder b;

    // Returns the read predicate for `alias`. Service callers see every row. A table with no
    // rules, or any anonymous caller, causes a throw instead of a predicate.
    std::string visible(const schema::Table& table, const std::string& alias) {
        if (caller_.is_service()) return "1";
        const TableRules* rules = rules_.find(table.name);
        if (!rules || caller_.is_anon()) throw permission_denied(table, caller_);
        return rule(rules->read, alias);
    }

    // A missing predicate compiles to "0", which matches no row. Otherwise the predicate is
    // expanded against `alias`, with the caller's id bound as a parameter.
    std::string rule(const std::optional<std::string>& predicate, const std::string& alias) {
        if (caller_.is_service()) return "1";
        if (!predicate) return "0";
        return "(" + expand_predicate(*predicate, alias, b.caller_id(caller_.user_id)) + ")";
    }

    const TableRules* rules_of(const schema::Table& table) const {
        return rules_.find(table.name);
    }

    // Booleans are stored as integers, so they are mapped to JSON true/false. Wrapping with json()
    // makes json_object insert booleans and jsonb values as JSON rather than as quoted strings.
    std::string column_expression(const schema::Column& column, const std::string& alias) {
        const std::string ref = alias + "." + SqlBuilder::quote(column.name);
        switch (column.type) {
            case schema::ColumnType::boolean:
                return "json(CASE WHEN " + ref + " IS NULL THEN NULL WHEN " + ref +
                       " THEN 'true' ELSE 'false' END)";
            case schema::ColumnType::jsonb: return "json(" + ref + ")";
            default: return ref;
        }
    }

    // A client-chosen alias is bound as a parameter. Otherwise the schema name is inlined as a
    // literal.
    std::string key(const SelectItem& item, std::string_view name) {
        return item.alias.empty() ? literal(name) : b.bind(item.alias);
    }

    // Builds the JSON object for one row of `table`. Column items become key/value pairs, and
    // embed items become sub-selects. Conditions from !inner embeds are appended to
    // `level_conditions`, which the caller must add to its own WHERE clause.
    std::string object_expression(const schema::Table& table, const std::string& alias,
                                  const std::vector<SelectItem>* items,
                                  const std::vector<std::string>& path,
                                  std::vector<std::string>& level_conditions, int depth) {
        std::vector<std::string> pairs;
        std::vector<std::string> embeds;  // "key-text || value-text", appended after the columns
        auto add_all = [&] {
            for (const auto& column : table.columns) {
                pairs.push_back(literal(column.name) + ", " + column_expression(column, alias));
            }
        };
        // With no select list, or an empty one, every column of the table is output.
        if (!items || items->empty()) {
            add_all();
        } else {
            for (const SelectItem& item : *items) {
                switch (item.kind) {
                    case SelectItem::Kind::star: add_all(); break;
                    case SelectItem::Kind::column: {
                        const schema::Column* column = table.column(item.name);
                        if (!column) QueryCompiler::unknown_column(table, item.name);
                        // The key uses the schema's spelling of the column unless the item has an
                        // alias.
                        pairs.push_back(key(item, column->name) + ", " +
                                        column_expression(*column, alias));
                        break;
                    }
                    case SelectItem::Kind::embed: {
                        std::string member =
                            embed(table, alias, item, path, level_conditions, depth);
                        if (!member.empty()) embeds.push_back(std::move(member));
                        break;
                    }
                }
            }
        }
        // Each pair takes two json_object arguments, so 63 pairs use 126 of the 127 allowed.
        // Embeds are not counted because they are added outside json_object.
        if (pairs.size() > max_object_keys) {
            throw parse_error("too many columns in the select list",
                              "at most " + std::to_string(max_object_keys) + " per object");
        }
        // Embedded rows are already JSON text: they are added to the object's text rather than
        // parsed again, after the table's own columns.
        std::string object = "json_object(" + join(pairs, ", ") + ")";
        if (embeds.empty()) return object;
        // Embed members are merged into the object's JSON text, in select-list order, after all
        // column pairs.
        return "domivel_json_members(" + object + ", " + join(embeds, ", ") + ")";
    }

    // Looks for foreign keys in both directions between parent and target, keeping only those
    // matching the item's hint. The hint may be the key's column or its name. Exactly one match is
    // required.
    Relationship relationship(const schema::Table& parent, const schema::Table& target,
                              const SelectItem& item) {
        std::vector<Relationship> found;
        auto matches_hint = [&](const schema::ForeignKey& fk) {
            return item.hint.empty() || item.hint == fk.column || item.hint == fk.name;
        };
        for (const auto& fk : parent.foreign_keys) {
            if (fk.foreign_table == target.name && matches_hint(fk)) {
                // The parent holds the key, so each parent row points at one target row at most
                // (many-to-one).
                found.push_back({&fk, true, true});
            }
        }
        for (const auto& fk : target.foreign_keys) {
            if (fk.foreign_table == parent.name && matches_hint(fk)) {
                // The target holds the key: one-to-many, unless the target's key column is unique,
                // in which case it is one-to-one.
                found.push_back({&fk, false, target.is_unique({fk.column})});
            }
        }
        if (found.empty()) throw no_relationship(parent, item.name);
        // Ambiguity fails with status 300 and code PGRST201. The hint lists each option as
        // "name!fk_name", the form that selects one relationship.
        if (found.size() > 1) {
            std::vector<std::string> options;
            for (const auto& r : found) {
                options.push_back("'" + item.name + "!" + r.fk->name + "'");
            }
            throw RestError(300, "PGRST201",
                            "Could not embed because more than one relationship was found for '" +
                                parent.name + "' and '" + item.name + "'",
                            std::nullopt,
                            "Try changing '" + item.name +
                                "' to one of the following: " + join(options, ", ") +
                                ". Find the desired relationship in the 'details' key.");
        }
        return found.front();
    }

    // Builds, without throwing, the error for a missing relationship. Candidate names for the hint
    // are the tables the parent references and the tables that reference it.
    RestError no_relationship(const schema::Table& parent, const std::string& name) {
        std::vector<std::string> related;
        for (const auto& fk : parent.foreign_keys) related.push_back(fk.foreign_table);
        for (const auto* fk : catalogue_.references_to(parent.name)) related.push_back(fk->table);
        std::optional<std::string> hint;
        if (auto close = closest_name(name, related)) {
            hint = "Perhaps you meant '" + *close + "' instead of '" + name + "'.";
        }
        return RestError(400, "PGRST200",
                         "Could not find a relationship between '" + parent.name + "' and '" +
                             name + "' in the schema cache",
                         "Searched for a foreign key relationship between '" + parent.name +
                             "' and '" + name +
                             "' in the schema 'public', but no matches were found.",
                         hint);
    }

    // Compiles one embed item into a "key, value" pair for the parent's object, or into an empty
    // string when the item has no child list. A !inner embed also pushes an EXISTS test onto
    // `parent_conditions`.
    std::string embed(const schema::Table& parent, const std::string& parent_alias,
                      const SelectItem& item, const std::vector<std::string>& path,
                      std::vector<std::string>& parent_conditions, int depth) {
        if (depth >= max_embed_depth) throw parse_error("embeds nested too deeply");
        const schema::Table* target = catalogue_.table(item.name);
        // A table without access rules is reported as having no relationship, the same as a table
        // that does not exist.
        if (!target || !rules_of(*target)) throw no_relationship(parent, item.name);
        const Relationship rel = relationship(parent, *target, item);
        const std::string alias = b.next_alias();
        // Joins the target's side of the key to the parent's side. If the parent holds key column
        // c referencing column r, the join is target.r = parent.c; otherwise it is target.c =
        // parent.r.
        const std::string join_condition =
            rel.parent_holds_key
                ? alias + "." + SqlBuilder::quote(rel.fk->foreign_column) + " = " +
                      parent_alias + "." + SqlBuilder::quote(rel.fk->column)
                : alias + "." + SqlBuilder::quote(rel.fk->column) + " = " + parent_alias + "." +
                      SqlBuilder::quote(rel.fk->foreign_column);

        std::vector<std::string> child_path = path;
        // Embed-scoped conditions are addressed by the path of aliases (or table names, when there
        // is no alias) from the top-level table down to this embed.
        child_path.push_back(item.alias.empty() ? item.name : item.alias);
        // The target's rows are restricted by the join, by the caller's read rule on the target,
        // and by any query conditions scoped to this path.
        std::vector<std::string> conditions{join_condition, visible(*target, alias),
                                            scoped_conditions(*target, alias, child_path)};
        std::vector<std::string> child_level;
        std::string object;
        if (!item.children.empty()) {
            // Nested !inner embeds add their EXISTS tests to `child_level`, so they restrict this
            // embed's rows as well.
            object = object_expression(*target, alias, &item.children, child_path, child_level,
                                       depth + 1);
        } else {
            // Nothing to output; nested !inner embeds cannot exist without a list.
        }
        for (auto& c : child_level) conditions.push_back(std::move(c));
        const std::string where = where_of(conditions);
        const std::string from = " FROM " + SqlBuilder::quote(target->name) + " AS " + alias;

        // The EXISTS test reuses this embed's full WHERE clause, including nested !inner tests, so
        // a parent row is kept only if at least one visible, matching child exists.
        if (item.inner) parent_conditions.push_back("EXISTS (SELECT 1" + from + " WHERE " + where + ")");
        // An embed with no child list contributes no output member, though it may still filter
        // through !inner and mark its scoped conditions as used.
        if (item.children.empty()) return {};

        std::string value;
        if (rel.to_one) {
            // Takes the first matching row. When there is none, coalesce yields the JSON text
            // null, so the key is still present.
            value = "coalesce((SELECT " + object + from + " WHERE " + where + " LIMIT 1), 'null')";
        } else {
            // To-many embeds aggregate the per-row objects into a JSON array. The inner sub-select
            // names its column `o`, as the aggregate expects.
            value = "(SELECT " + std::string(json_array_of_o) + " FROM (SELECT " + object + " AS o" +
                    from + " WHERE " + where + "))";
        }
        return key(item, item.name) + ", " + value;
    }

    // Compiles, and ANDs together, the query conditions whose embed path equals `path` exactly,
    // marking each as used. It returns an empty string when none apply, or when there is no query.
    std::string scoped_conditions(const schema::Table& table, const std::string& alias,
                                  const std::vector<std::string>& path) {
        if (!query_) return {};
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < query_->conditions.size(); ++i) {
            if (query_->conditions[i].embed_path != path) continue;
            used_[i] = true;
            parts.push_back(condition(table, alias, query_->conditions[i].condition, 0));
        }
        return parts.empty() ? std::string() : where_of(parts);
    }

    // Embed-scoped conditions must name an embed of the select list.
    void check_all_used(bool top_level_too) const {
        if (!query_) return;
        for (std::size_t i = 0; i < query_->conditions.size(); ++i) {
            const auto& path = query_->conditions[i].embed_path;
            // Unused top-level conditions are skipped when `top_level_too` is false. An unused
            // condition with an empty path therefore raises an error naming '' only when that flag
            // is set.
            if (used_[i] || (path.empty() && !top_level_too)) continue;
            const std::string name = path.empty() ? std::string() : path.back();
            throw RestError(400, "PGRST108",
                            "'" + name + "' is not an embedded resource in this request",
                            std::nullopt,
                            "Verify that '" + name +
                                "' is included in the 'select' query parameter.");
        }
    }

    // Leaves are filters. Inner nodes join their children with OR when `any` is set and with AND
    // otherwise. A node with no children compiles to "(1)", or to "NOT (1)" when negated.
    std::string condition(const schema::Table& table, const std::string& alias,
                          const Condition& c, int depth) {
        if (c.filter) return filter(table, alias, *c.filter);
        // The depth limit keeps recursion on deeply nested logic trees bounded.
        if (depth > 32) throw parse_error("logic trees nested too deeply");
        std::vector<std::string> parts;
        for (const auto& child : c.children) parts.push_back(condition(table, alias, child, depth + 1));
        std::string out = c.negated ? "NOT (" : "(";
        out += parts.empty() ? "1" : join(parts, c.any ? " OR " : " AND ");
        out += ")";
        return out;
    }

    // Compiles one filter on a column of `table`. Each operand is converted to the column's type
    // through value_from_text and bound as a parameter, so invalid operands throw before any SQL
    // runs.
    std::string filter(const schema::Table& table, const std::string& alias, const Filter& f) {
        const schema::Column* column = table.column(f.column);
        if (!column) QueryCompiler::unknown_column(table, f.column);
        const std::string lhs = alias + "." + SqlBuilder::quote(column->name);
        auto typed = [&](const std::string& text) { return b.bind(value_from_text(*column, text)); };
        std::string expr;
        switch (f.op) {
            case Operator::eq: expr = lhs + " = " + typed(f.value); break;
            case Operator::neq: expr = lhs + " <> " + typed(f.value); break;
            case Operator::gt: expr = lhs + " > " + typed(f.value); break;
            case Operator::gte: expr = lhs + " >= " + typed(f.value); break;
            case Operator::lt: expr = lhs + " < " + typed(f.value); break;
            case Operator::lte: expr = lhs + " <= " + typed(f.value); break;
            // SQLite's IS NOT treats NULL as a comparable value: NULL IS NOT 5 is true, and NULL
            // IS NOT NULL is false.
            case Operator::isdistinct: expr = lhs + " IS NOT " + typed(f.value); break;
            case Operator::like:
            case Operator::ilike: {
                std::string pattern = f.value;
                // The query string uses * as the wildcard. For example, "ab*" becomes the pattern
                // "ab%".
                std::replace(pattern.begin(), pattern.end(), '*', '%');
                expr = std::string(f.op == Operator::like ? "domivel_like(" : "domivel_ilike(") +
                       lhs + ", " + b.bind(pattern) + ")";
                break;
            }
            case Operator::is:
                // Only the exact texts "true" and "false" are tested as booleans. Any other
                // operand, "null" included, tests for NULL.
                if (f.value == "true") {
                    expr = lhs + " IS TRUE";
                } else if (f.value == "false") {
                    expr = lhs + " IS FALSE";
                } else {
                    expr = lhs + " IS NULL";
                }
                break;
            case Operator::in: {
                std::vector<std::string> placeholders;
                for (const auto& v : f.values) placeholders.push_back(typed(v));
                // An empty list compiles to "0", so it matches no row. When negated it becomes NOT
                // (0), which matches every row.
                expr = placeholders.empty() ? "0" : lhs + " IN (" + join(placeholders, ", ") + ")";
                break;
            }
        }
        return f.negated ? "NOT (" + expr + ")" : expr;
    }

    // Each term must name a column of the table. The result is empty when there are no terms, so
    // it can be appended to any statement.
    std::string order_by(const schema::Table& table, const std::string& alias,
                         const std::vector<OrderTerm>& order) {
        std::vector<std::string> terms;
        for (const OrderTerm& term : order) {
            const schema::Column* column = table.column(term.column);
            if (!column) QueryCompiler::unknown_column(table, term.column);
            // PostgreSQL: ascending puts NULLs last, descending first, unless told otherwise.
            const bool nulls_first = term.nulls_first.value_or(term.descending);
            terms.push_back(alias + "." + SqlBuilder::quote(column->name) +
                            (term.descending ? " DESC" : " ASC") +
                            (nulls_first ? " NULLS FIRST" : " NULLS LAST"));
        }
        return terms.empty() ? std::string() : " ORDER BY " + join(terms, ", ");
    }

    // Rows that were written must not point at rows the caller cannot see.
    std::string references_visible(const schema::Table& table, const std::string& alias) {
        // One NOT EXISTS test per foreign key whose referenced table has rules. Each test has its
        // own alias. A referenced row that does not exist fails no test here.
        std::vector<std::string> parts;
        for (const auto& fk : table.foreign_keys) {
            const schema::Table* parent = catalogue_.table(fk.foreign_table);
            if (!parent || !rules_of(*parent)) continue;
            const std::string p = b.next_alias();
            parts.push_back("NOT EXISTS (SELECT 1 FROM " + SqlBuilder::quote(parent->name) +
                            " AS " + p + " WHERE " + p + "." +
                            SqlBuilder::quote(fk.foreign_column) + " = " + alias + "." +
                            SqlBuilder::quote(fk.column) + " AND NOT coalesce(" +
                            visible(*parent, p) + ", 0))");
        }
        // Yields "1" when no foreign key needs checking.
        return where_of(parts);
    }

    // Pairs the SQL text with every parameter bound during this compilation.
    CompiledSql finish(std::string sql) { return {std::move(sql), b.params()}; }

private:
    const schema::Catalogue& catalogue_;
    const AccessRules& rules_;
    const Caller& caller_;
    const ParsedQuery* query_;
    std::vector<bool> used_;
};

// Returns one row: the JSON array of the page (or NULL without a body), the number of rows in the
// page, and, if requested, the total count of matching rows ignoring limit and offset.
CompiledSql QueryCompiler::read(const schema::Table& table, const ParsedQuery& query,
                                bool with_body, bool with_total) const {
    Compilation c(*this, &query);
    const std::string alias = c.b.next_alias();
    std::vector<std::string> level;
    // Compiled even without a body: !inner embeds filter the rows that are counted.
    const std::string object = c.object_expression(
        table, alias, query.select ? &*query.select : nullptr, {}, level, 0);
    // Order matters: object_expression has already filled `level` with !inner tests and marked
    // embed-scoped conditions as used. So check_all_used can then require every condition,
    // top-level ones included, to have been applied.
    std::vector<std::string> conditions{c.visible(table, alias), c.scoped_conditions(table, alias, {})};
    for (auto& l : level) conditions.push_back(std::move(l));
    c.check_all_used(true);
    const std::string where = where_of(conditions);
    const std::string from = " FROM " + SqlBuilder::quote(table.name) + " AS " + alias;

    std::string page = "SELECT " + (with_body ? object : std::string("1")) + " AS o" + from +
                       " WHERE " + where + c.order_by(table, alias, query.order);
    if (query.limit || query.offset) {
        // SQLite needs a LIMIT before an OFFSET, and LIMIT -1 means no limit, so an offset alone
        // still pages correctly.
        page += " LIMIT " + (query.limit ? c.b.bind(*query.limit) : std::string("-1"));
        if (query.offset) page += " OFFSET " + c.b.bind(*query.offset);
    }
    // The total re-runs the same FROM and WHERE without paging, so it counts every visible
    // matching row, including rows that !inner embeds filter.
    std::string sql = "SELECT " +
                      std::string(with_body ? json_array_of_o : "NULL") +
                      ", count(*), " +
                      (with_total ? "(SELECT count(*)" + from + " WHERE " + where + ")"
                                  : std::string("NULL")) +
                      " FROM (" + page + ")";
    return c.finish(std::move(sql));
}

// Renders the rows named by `rowids_json`, a JSON array of rowids, as the JSON array of objects
// the select list asks for. Only rows the caller can read are included.
CompiledSql QueryCompiler::representation(const schema::Table& table, const ParsedQuery& query,
                                          const std::string& rowids_json) const {
    Compilation c(*this, &query);
    const std::string alias = c.b.next_alias();
    std::vector<std::string> level;
    const std::string object = c.object_expression(
        table, alias, query.select ? &*query.select : nullptr, {}, level, 0);
    std::vector<std::string> conditions{
        alias + ".rowid IN (SELECT value FROM json_each(" + c.b.bind(rowids_json) + "))",
        c.visible(table, alias)};
    for (auto& l : level) conditions.push_back(std::move(l));
    // Top-level conditions are not applied here because the rows are already chosen by rowid. Only
    // embed-scoped conditions must have found their embed.
    c.check_all_used(false);
    std::string sql = "SELECT " + std::string(json_array_of_o) + ", count(*) FROM (SELECT " + object +
                      " AS o FROM " + SqlBuilder::quote(table.name) + " AS " + alias +
                      " WHERE " + where_of(conditions) + c.order_by(table, alias, query.order) +
                      (query.order.empty() ? " ORDER BY " + alias + ".rowid" : std::string()) + ")";
    return c.finish(std::move(sql));
}

// Selects the rowids of the rows a write may touch. The rule is the using predicate for update and
// remove, and the read rule for any other operation. Only top-level conditions are applied;
// embed-scoped ones are not checked.
CompiledSql QueryCompiler::target_rows(const schema::Table& table, const ParsedQuery& query,
                                       Operation operation) const {
    Compilation c(*this, &query);
    const std::string alias = c.b.next_alias();
    const TableRules* rules = c.rules_of(table);
    const std::optional<std::string> none;
    // A table without rules gets no predicate, which rule() turns into "0" for any caller except a
    // service caller.
    const auto& predicate = !rules ? none
                            : operation == Operation::update ? rules->update_using
                            : operation == Operation::remove ? rules->delete_using
                                                             : rules->read;
    std::vector<std::string> conditions{c.rule(predicate, alias),
                                        c.scoped_conditions(table, alias, {})};
    std::string sql = "SELECT " + alias + ".rowid FROM " + SqlBuilder::quote(table.name) +
                      " AS " + alias + " WHERE " + where_of(conditions);
    return c.finish(std::move(sql));
}

CompiledSql QueryCompiler::rejected_new_rows(const schema::Table& table, Operation operation,
                                             const std::string& rowids_json) const {
    // Service callers bypass checks: the returned CompiledSql is default-constructed.
    if (caller_.is_service()) return {};
    Compilation c(*this, nullptr);
    const std::string alias = c.b.next_alias();
    const TableRules* rules = c.rules_of(table);
    std::optional<std::string> check;
    if (rules) {
        // Inserts use insert_check. Updates use update_check, or fall back to update_using when
        // there is no check.
        check = operation == Operation::insert ? rules->insert_check
                : rules->update_check          ? rules->update_check
                                               : rules->update_using;
    }
    // A row is accepted only if its check is true (NULL counts as false) and every row it
    // references is visible. The statement counts the listed rows that are not accepted, so zero
    // means the whole write passes.
    const std::string accepted =
        "coalesce(" + c.rule(check, alias) + ", 0) AND " + c.references_visible(table, alias);
    std::string sql = "SELECT count(*) FROM " + SqlBuilder::quote(table.name) + " AS " + alias +
                      " WHERE " + alias + ".rowid IN (SELECT value FROM json_each(" +
                      c.b.bind(rowids_json) + ")) AND NOT (" + accepted + ")";
    return c.finish(std::move(sql));
}

// Evaluates insert_check against one virtual row built from parameters, with no table read. The
// statement yields a single value that is true when the candidate would be rejected.
CompiledSql QueryCompiler::rejected_candidate(const schema::Table& table,
                                              const std::vector<std::string>& columns) const {
    if (caller_.is_service()) return {};
    Compilation c(*this, nullptr);
    std::vector<std::string> fields;
    // One parameter slot is bound to null for each named column, in the order of `columns`. These
    // slots are bound before any parameter that the rule adds.
    for (const auto& name : columns) fields.push_back(c.b.bind(nullptr) + " AS " + SqlBuilder::quote(name));
    for (const auto& column : table.columns) {
        if (std::find(columns.begin(), columns.end(), column.name) == columns.end()) {
            // Columns not named are NULL in the virtual row, so the check sees them as absent.
            fields.push_back("NULL AS " + SqlBuilder::quote(column.name));
        }
    }
    const std::string alias = c.b.next_alias();
    const TableRules* rules = c.rules_of(table);
    // A table without rules yields "0", so the candidate is always rejected.
    const std::string check = c.rule(rules ? rules->insert_check : std::nullopt, alias);
    return c.finish("SELECT NOT coalesce(" + check + ", 0) FROM (SELECT " + join(fields, ", ") +
                    ") AS " + alias);
}

// Counts, among the rows listed in the row-id parameter, those whose updated form would fail the
// update check. Each row is rebuilt with parameter values for the updated columns and its stored
// values for the rest.
CompiledSql QueryCompiler::rejected_update(const schema::Table& table,
                                           const std::vector<std::string>& columns) const {
    if (caller_.is_service()) return {};
    Compilation c(*this, nullptr);
    std::vector<std::string> placeholders;
    // Parameter order is fixed: first one slot per entry of `columns`, in that order, then the
    // JSON list of row ids.
    for (std::size_t i = 0; i < columns.size(); ++i) placeholders.push_back(c.b.bind(nullptr));
    const std::string ids = c.b.bind(nullptr);
    const std::string old_alias = c.b.next_alias();
    std::vector<std::string> fields;
    for (const auto& column : table.columns) {
        const auto at = std::find(columns.begin(), columns.end(), column.name);
        fields.push_back((at == columns.end() ? old_alias + "." + SqlBuilder::quote(column.name)
                                              : placeholders[at - columns.begin()]) +
                         " AS " + SqlBuilder::quote(column.name));
    }
    const std::string alias = c.b.next_alias();
    const TableRules* rules = c.rules_of(table);
    std::optional<std::string> check;
    // update_check takes precedence, and update_using is used when there is no check. With no
    // rules, `check` stays empty and every row is rejected.
    if (rules) check = rules->update_check ? rules->update_check : rules->update_using;
    // The predicate is expanded against the outer alias, so it reads the merged row rather than
    // the stored one.
    return c.finish("SELECT count(*) FROM (SELECT " + join(fields, ", ") + " FROM " +
                    SqlBuilder::quote(table.name) + " AS " + old_alias + " WHERE " + old_alias +
                    ".rowid IN (SELECT value FROM json_each(" + ids + "))) AS " + alias +
                    " WHERE NOT coalesce(" + c.rule(check, alias) + ", 0)");
}

// An early permission gate that throws before any statement is built. Service callers always pass.
// Anonymous callers, and tables without rules, fail with 401 or 403.
void QueryCompiler::require_permission(const schema::Table& table, Operation operation) const {
    if (caller_.is_service()) return;
    const TableRules* rules = rules_.find(table.name);
    if (!rules || caller_.is_anon()) throw permission_denied(table, caller_);
    // Inserting needs an insert_check rule. Other operations pass here even without a predicate,
    // and rule() later turns the missing predicate into "0".
    if (operation == Operation::insert && !rules->insert_check) {
        throw RestError(403, "42501",
                        "new row violates row-level security policy for table \"" + table.name +
                            "\"");
    }
}

}  // namespace domivel::dataservice::rest
