/*
 * Answers REST requests over the database: handle wraps dispatch and turns RestError and db::Error
 * into error answers. dispatch sends "rpc/" paths to registered functions and otherwise picks one
 * exposed table, then chooses read, insert, update or remove by HTTP method. Each handler reads
 * Accept, Prefer and the query string, builds a QueryCompiler for the caller and checks permission
 * before running SQL. Reads reuse prepared statements from a cache keyed by SQL text, which
 * reload_catalogue clears. Writes run in a transaction: they collect the affected rowids as a JSON
 * array, check row rules before and after the change, and build any representation from those
 * rowids before committing.
 */
#include "rest/rest_engine.hpp"

#include "rest/error_mapping.hpp"
#include "rest/pg_values.hpp"
#include "rest/query_compiler.hpp"
#include "rest/query_parser.hpp"
#include "rest/query_string.hpp"
#include "rest/rest_error.hpp"
#include "rest/sql_functions.hpp"

#include <algorithm>
#include <set>

namespace domivel::dataservice::rest {
namespace {

constexpr std::string_view json_type = "application/json; charset=utf-8";
constexpr std::string_view object_type = "application/vnd.pgrst.object+json; charset=utf-8";
constexpr std::size_t max_json_depth = 512;

struct Preferences {
    bool representation = false;
    bool count = false;
    bool upsert = false;
    bool missing_default = false;
};

// Comma-separated tokens, trimmed of spaces; unknown tokens are ignored and a later return=
// overrides an earlier one, so "return=representation, return=minimal" gives false.
Preferences parse_prefer(std::string_view header) {
    Preferences p;
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string_view::npos) end = header.size();
        std::string_view token = header.substr(start, end - start);
        while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
        while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
        if (token == "return=representation") p.representation = true;
        if (token == "return=minimal" || token == "return=headers-only") p.representation = false;
        if (token == "count=exact" || token == "count=planned" || token == "count=estimated") {
            p.count = true;
        }
        // Any resolution= value counts as an upsert request, which insert refuses.
        if (token.rfind("resolution=", 0) == 0) p.upsert = true;
        if (token == "missing=default") p.missing_default = true;
        start = end + 1;
    }
    return p;
}

// True for the single-object media type; throws 406 for media types the engine cannot give.
bool wants_single_object(std::string_view accept) {
    // Checked first, so the object type wins even when listed with other types; an empty Accept
    // means a JSON array.
    if (accept.find("application/vnd.pgrst.object") != std::string_view::npos) return true;
    if (accept.empty() || accept.find("*/*") != std::string_view::npos ||
        accept.find("application/json") != std::string_view::npos ||
        accept.find("application/*") != std::string_view::npos) {
        return false;
    }
    throw RestError(406, "PGRST107",
                    "None of these media types are available: " + std::string(accept));
}

RestError singular_error(std::int64_t rows) {
    return RestError(406, "PGRST116", "Cannot coerce the result to a single JSON object",
                     "The result contains " + std::to_string(rows) + " rows");
}

// Bodies nested deeper than any record needs are refused before parsing.
bool nested_too_deeply(std::string_view text) {
    // Scans the raw text, skipping string contents (a backslash skips the escaped character), so
    // brackets in strings do not count; closers at depth 0 are ignored. The 513th open bracket
    // returns true.
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_json_depth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

nlohmann::json parse_body(std::string_view body) {
    if (nested_too_deeply(body)) {
        throw RestError(400, "PGRST102", "Empty or invalid json", "The JSON is nested too deeply");
    }
    // Parses without exceptions; a discarded value covers any invalid JSON, the empty body
    // included.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) throw RestError(400, "PGRST102", "Empty or invalid json");
    return parsed;
}

// {3, 7} gives "[3,7]" and no rowids give "[]", the form the compiled SQL reads with json_each.
std::string rowids_json(const std::vector<std::int64_t>& rowids) {
    std::string out = "[";
    for (std::size_t i = 0; i < rowids.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(rowids[i]);
    }
    return out + "]";
}

std::string content_range(std::int64_t offset, std::int64_t rows, std::optional<std::int64_t> total) {
    const std::string total_text = total ? std::to_string(*total) : "*";
    if (rows == 0) return "*/" + total_text;
    return std::to_string(offset) + "-" + std::to_string(offset + rows - 1) + "/" + total_text;
}

// Binds ?1 upwards in order; parameters beyond the statement's count stay unbound.
db::Statement prepared(db::Database& db, const CompiledSql& compiled) {
    db::Statement statement = db.prepare(compiled.sql);
    const int count = statement.parameter_count();
    for (std::size_t i = 0; i < compiled.params.size() && static_cast<int>(i) < count; ++i) {
        statement.bind(static_cast<int>(i + 1), compiled.params[i]);
    }
    return statement;
}

// Resets a reused statement when the caller is done with it, also on errors.
class StatementUse {
public:
    // Holds a reference into the cache, so it must not outlive the cached entry.
    explicit StatementUse(db::Statement& statement) : statement_(statement) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    ~StatementUse() { statement_.reset(); }
    db::Statement* operator->() { return &statement_; }

private:
    db::Statement& statement_;
};

// Reaching this many distinct SQL texts empties the whole cache rather than evicting one entry.
constexpr std::size_t max_cached_statements = 128;

struct Body {
    std::string json;  // a JSON array
    std::int64_t rows = 0;
};

// Expects the representation layout: body in column 0, row count in column 1.
Body run_body(db::Database& db, const CompiledSql& compiled) {
    db::Statement statement = prepared(db, compiled);
    statement.step();
    return {std::string(statement.column_text(0)), statement.column_int64(1)};
}

// The one element of a JSON array text of one element, without reparsing it.
std::string single_element(const std::string& array) {
    // Valid only once the row count is known to be 1: "[{"id":1}]" becomes {"id":1}.
    return array.substr(1, array.size() - 2);
}

HttpAnswer json_answer(int status, std::string body, bool single) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", std::string(single ? object_type : json_type));
    answer.body = std::move(body);
    return answer;
}

HttpAnswer empty_answer(int status) {
    HttpAnswer answer;
    answer.status = status;
    return answer;
}

using RowValues = std::vector<std::pair<std::string, db::Value>>;

// The columns a write names: the `columns` parameter when given, else the body's keys (which
// must then be the same in every row). Unknown names → PGRST204.
std::vector<std::string> written_columns(const schema::Table& table, const ParsedQuery& query,
                                         const std::vector<const nlohmann::json*>& rows) {
    // With a columns parameter the body keys are not compared and missing keys become NULL;
    // duplicates keep their first position, and this order is the bind order.
    std::vector<std::string> columns;
    if (query.columns) {
        columns = *query.columns;
    } else if (!rows.empty()) {
        for (const auto& [key, value] : rows.front()->items()) columns.push_back(key);
        std::set<std::string> first(columns.begin(), columns.end());
        for (const auto* row : rows) {
            std::set<std::string> keys;
            for (const auto& [key, value] : row->items()) keys.insert(key);
            // Key sets are compared, so the order of keys within a row does not matter.
            if (keys != first) throw RestError(400, "PGRST102", "All object keys must match");
        }
    }
    std::set<std::string> seen;
    std::vector<std::string> unique;
    for (const auto& c : columns) {
        if (!table.column(c)) {
            throw RestError(400, "PGRST204",
                            "Could not find the '" + c + "' column of '" + table.name +
                                "' in the schema cache");
        }
        if (seen.insert(c).second) unique.push_back(c);
    }
    return unique;
}

void check_writable(const schema::Table& table, const TableRules* rules, const Caller& caller,
                    const std::vector<std::string>& columns) {
    // Skipped for service callers, tables without rules and rules without a writable list;
    // otherwise any column outside the list refuses the whole request.
    if (caller.is_service() || !rules || !rules->writable_columns) return;
    for (const auto& c : columns) {
        const auto& allowed = *rules->writable_columns;
        if (std::find(allowed.begin(), allowed.end(), c) == allowed.end()) {
            throw RestError(403, "42501", "permission denied for table " + table.name);
        }
    }
}

RowValues row_values(const schema::Table& table, const std::vector<std::string>& columns,
                     const nlohmann::json& row) {
    RowValues values;
    for (const auto& name : columns) {
        const auto found = row.find(name);
        // A key absent from the row becomes NULL; value_from_json converts the rest by the
        // column's definition.
        values.emplace_back(name, found == row.end() ? db::Value(nullptr)
                                                     : value_from_json(*table.column(name), *found));
    }
    return values;
}

RestError row_security_error(const schema::Table& table) {
    return RestError(403, "42501",
                     "new row violates row-level security policy for table \"" + table.name + "\"");
}

}  // namespace

HttpAnswer rpc_json(const nlohmann::json& value) {
    // The replace handler keeps dump from throwing on invalid UTF-8 inside strings.
    return json_answer(200, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                       false);
}

HttpAnswer rpc_void() { return empty_answer(204); }

RestEngine::RestEngine(db::Database& db) : RestEngine(db, AccessRules::standard()) {}

RestEngine::RestEngine(db::Database& db, AccessRules rules)
    : db_(db), rules_(std::move(rules)), catalogue_(schema::Catalogue::read(db)) {
    register_sql_functions(db_);
}

void RestEngine::reload_catalogue() {
    // Cached statements were prepared against the old schema, so they are dropped before the
    // reread.
    statements_.clear();
    catalogue_ = schema::Catalogue::read(db_);
}

db::Statement& RestEngine::cached(const CompiledSql& compiled) {
    // Looked up by exact SQL text; the parameters are bound again on every call, and StatementUse
    // resets the statement after use.
    auto found = statements_.find(compiled.sql);
    if (found == statements_.end()) {
        // Requests repeat the same few shapes; a full cache means unusual traffic: start over.
        if (statements_.size() >= max_cached_statements) statements_.clear();
        found = statements_.emplace(compiled.sql, db_.prepare(compiled.sql)).first;
    }
    db::Statement& statement = found->second;
    const int count = statement.parameter_count();
    for (std::size_t i = 0; i < compiled.params.size() && static_cast<int>(i) < count; ++i) {
        statement.bind(static_cast<int>(i + 1), compiled.params[i]);
    }
    return statement;
}

void RestEngine::register_function(std::string name, RpcFunction function) {
    functions_[std::move(name)] = std::move(function);
}

HttpAnswer RestEngine::handle(const RestRequest& request, const Caller& caller) {
    // Only RestError and db::Error become answers; any other exception leaves handle.
    try {
        return dispatch(request, caller);
    } catch (const RestError& e) {
        return HttpAnswer::rest_error(e.status, e.code, e.message, e.details.value_or(""),
                                      e.hint.value_or(""));
    } catch (const db::Error& e) {
        const RestError mapped = map_database_error(e);
        return HttpAnswer::rest_error(mapped.status, mapped.code, mapped.message,
                                      mapped.details.value_or(""), mapped.hint.value_or(""));
    }
}

const schema::Table& RestEngine::exposed_table(const std::string& name) const {
    const schema::Table* table = catalogue_.table(name);
    // A table must be in the catalogue and have access rules; the hint draws only from tables with
    // rules, so unexposed tables are never suggested.
    if (table && rules_.find(name)) return *table;
    std::vector<std::string> names;
    for (const auto& t : catalogue_.tables()) {
        if (rules_.find(t.name)) names.push_back(t.name);
    }
    std::optional<std::string> hint;
    if (auto close = closest_name(name, names)) hint = "Perhaps you meant the table 'public." + *close + "'";
    throw RestError(404, "PGRST205",
                    "Could not find the table 'public." + name + "' in the schema cache",
                    std::nullopt, hint);
}

HttpAnswer RestEngine::dispatch(const RestRequest& request, const Caller& caller) {
    // Paths are decoded without turning '+' into a space.
    const std::string path = percent_decode(request.path, false);
    if (!is_valid_utf8(path)) throw parse_error("The path is not valid UTF-8");
    if (path.rfind("rpc/", 0) == 0) return call(path.substr(4), request, caller);
    // An empty path or one with a further segment, such as "a/b", is not a table.
    if (path.empty() || path.find('/') != std::string::npos) {
        throw RestError(404, "PGRST125", "Invalid path specified in request URL");
    }
    const schema::Table& table = exposed_table(path);
    if (request.method == "GET" || request.method == "HEAD") return read(table, request, caller);
    if (request.method == "POST") return insert(table, request, caller);
    if (request.method == "PATCH") return update(table, request, caller);
    if (request.method == "DELETE") return remove(table, request, caller);
    throw RestError(405, "PGRST117", "Unsupported HTTP method: " + request.method);
}

HttpAnswer RestEngine::read(const schema::Table& table, const RestRequest& request,
                            const Caller& caller) {
    // Accept is checked first, so an unusable media type gives 406 before any query-string error.
    const bool single = wants_single_object(request.accept);
    const Preferences prefer = parse_prefer(request.prefer);
    const ParsedQuery query = parse_query_string(request.query);
    const bool head = request.method == "HEAD";
    const QueryCompiler compiler(catalogue_, rules_, caller);
    compiler.require_permission(table, Operation::read);

    // single_element needs the array text, so a single-object HEAD still fetches the body and
    // clears it afterwards.
    const CompiledSql compiled = compiler.read(table, query, !head || single, prefer.count);
    std::int64_t rows = 0;
    std::optional<std::int64_t> total;
    std::string body;
    {
        StatementUse statement(cached(compiled));
        statement->step();
        rows = statement->column_int64(1);
        if (prefer.count) total = statement->column_int64(2);
        if (!head || single) body = std::string(statement->column_text(0));
    }

    if (single && rows != 1) throw singular_error(rows);
    const std::int64_t offset = query.offset.value_or(0);
    // Only for a non-zero offset past the end with a total: offset 50 with 30 rows in total gives
    // 416.
    if (total && offset > 0 && offset >= *total && rows == 0) {
        throw RestError(416, "PGRST103", "Requested range not satisfiable",
                        "An offset of " + std::to_string(offset) +
                            " was requested, but there are only " + std::to_string(*total) +
                            " rows.");
    }
    // A partial page: 10 rows of a total of 30 gives 206; single-object answers stay 200.
    const int status = !single && total && rows < *total ? 206 : 200;
    HttpAnswer answer = json_answer(status, single ? single_element(body) : std::move(body), single);
    if (head) answer.body.clear();
    answer.headers.emplace_back("Content-Range", content_range(offset, rows, total));
    return answer;
}

HttpAnswer RestEngine::insert(const schema::Table& table, const RestRequest& request,
                              const Caller& caller) {
    const bool single = wants_single_object(request.accept);
    const Preferences prefer = parse_prefer(request.prefer);
    const ParsedQuery query = parse_query_string(request.query);
    // Refused before the permission check and before the body is parsed.
    if (prefer.upsert || prefer.missing_default) {
        throw RestError(501, "PGRST127", "Feature not implemented",
                        prefer.upsert ? "Upserts (Prefer: resolution=…) are not supported"
                                      : "Prefer: missing=default is not supported");
    }
    const QueryCompiler compiler(catalogue_, rules_, caller);
    compiler.require_permission(table, Operation::insert);

    const nlohmann::json body = parse_body(request.body);
    std::vector<const nlohmann::json*> rows;
    // An empty array gives no rows, so nothing is inserted and the count is 0.
    if (body.is_object()) {
        rows.push_back(&body);
    } else if (body.is_array()) {
        for (const auto& row : body) {
            if (!row.is_object()) throw RestError(400, "PGRST102", "All object keys must match");
            rows.push_back(&row);
        }
    } else {
        throw RestError(400, "PGRST102", "Empty or invalid json");
    }

    const TableRules* rules = rules_.find(table.name);
    std::vector<std::string> columns = written_columns(table, query, rows);
    check_writable(table, rules, caller, columns);
    std::vector<RowValues> values;
    for (const auto* row : rows) values.push_back(row_values(table, columns, *row));
    // Owner columns the request leaves out belong to the caller.
    if (!caller.is_service() && rules) {
        for (const auto& owner : rules->owner_columns) {
            if (std::find(columns.begin(), columns.end(), owner) != columns.end()) continue;
            columns.push_back(owner);
            for (auto& row : values) row.emplace_back(owner, caller.user_id);
        }
    }

    std::string sql = "INSERT INTO " + SqlBuilder::quote(table.name);
    // Only when no column is named and no owner column is added, as for the body {}.
    if (columns.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string names, placeholders;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names += (i ? ", " : "") + SqlBuilder::quote(columns[i]);
            // Builds "?1, ?2, …" to match the column order.
            placeholders += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        sql += " (" + names + ") VALUES (" + placeholders + ")";
    }
    sql += " RETURNING rowid";

    // Every throw below happens before commit, inside this transaction.
    db::Transaction transaction(db_);
    // Each row is checked before it is inserted, with the same positional values; reset clears the
    // single result between rows.
    if (const CompiledSql candidate = compiler.rejected_candidate(table, columns);
        !candidate.sql.empty()) {
        db::Statement check = prepared(db_, candidate);
        for (const RowValues& row : values) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                check.bind(static_cast<int>(i + 1), row[i].second);
            }
            check.step();
            if (check.column_int64(0) != 0) throw row_security_error(table);
            check.reset();
        }
    }
    db::Statement statement = db_.prepare(sql);
    std::vector<std::int64_t> rowids;
    for (const RowValues& row : values) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            statement.bind(static_cast<int>(i + 1), row[i].second);
        }
        try {
            // The first step yields the RETURNING row; the second advances past it before reset.
            statement.step();
            rowids.push_back(statement.column_int64(0));
            statement.step();
        } catch (const db::Error& e) {
            // The failing row is passed along so the mapped error can refer to it.
            throw map_write_error(e, db_, catalogue_, {table, Operation::insert, &row, {}});
        }
        statement.reset();
    }
    const std::string ids = rowids_json(rowids);
    // One check over all inserted rowids after every insert, covering references to rows the
    // caller may not see.
    if (const CompiledSql check = compiler.rejected_new_rows(table, Operation::insert, ids);
        !check.sql.empty()) {
        db::Statement rejected = prepared(db_, check);
        rejected.step();
        if (rejected.column_int64(0) > 0) throw row_security_error(table);
    }
    const auto count = static_cast<std::int64_t>(rowids.size());
    // A count other than 1 throws here, before commit.
    if (single && count != 1) throw singular_error(count);
    std::string representation;
    // Read inside the transaction, so the new rows are visible.
    if (prefer.representation) representation = run_body(db_, compiler.representation(table, query, ids)).json;
    transaction.commit();

    HttpAnswer answer = prefer.representation
                            ? json_answer(201, single ? single_element(representation)
                                                      : std::move(representation),
                                          single)
                            : empty_answer(201);
    if (prefer.count) answer.headers.emplace_back("Content-Range", "*/" + std::to_string(count));
    return answer;
}

HttpAnswer RestEngine::update(const schema::Table& table, const RestRequest& request,
                              const Caller& caller) {
    const bool single = wants_single_object(request.accept);
    const Preferences prefer = parse_prefer(request.prefer);
    const ParsedQuery query = parse_query_string(request.query);
    const QueryCompiler compiler(catalogue_, rules_, caller);
    compiler.require_permission(table, Operation::update);

    const nlohmann::json body = parse_body(request.body);
    // An update takes exactly one object, applied to every target row.
    if (!body.is_object()) throw RestError(400, "PGRST102", "Empty or invalid json");
    std::vector<std::string> columns = written_columns(table, query, {&body});
    check_writable(table, rules_.find(table.name), caller, columns);
    const RowValues values = row_values(table, columns, body);

    db::Transaction transaction(db_);
    std::vector<std::int64_t> rowids;
    {
        // The targets are fixed before any change, so the update cannot alter which rows it
        // touches.
        db::Statement targets = prepared(db_, compiler.target_rows(table, query, Operation::update));
        while (targets.step()) rowids.push_back(targets.column_int64(0));
    }
    const std::string ids = rowids_json(rowids);
    // With no match or no columns nothing is written, but the count still reflects the matched
    // rows.
    if (!rowids.empty() && !values.empty()) {
        if (const CompiledSql candidate = compiler.rejected_update(table, columns);
            !candidate.sql.empty()) {
            db::Statement check = prepared(db_, candidate);
            for (std::size_t i = 0; i < values.size(); ++i) {
                check.bind(static_cast<int>(i + 1), values[i].second);
            }
            check.bind(static_cast<int>(values.size() + 1), ids);
            check.step();
            if (check.column_int64(0) != 0) throw row_security_error(table);
        }
        std::string sql = "UPDATE " + SqlBuilder::quote(table.name) + " SET ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            sql += (i ? ", " : "") + SqlBuilder::quote(values[i].first) + " = ?" +
                   std::to_string(i + 1);
        }
        // Two columns give SET "a" = ?1, "b" = ?2 with the rowid list bound to ?3.
        sql += " WHERE rowid IN (SELECT value FROM json_each(?" +
               std::to_string(values.size() + 1) + "))";
        db::Statement statement = db_.prepare(sql);
        for (std::size_t i = 0; i < values.size(); ++i) {
            statement.bind(static_cast<int>(i + 1), values[i].second);
        }
        statement.bind(static_cast<int>(values.size() + 1), ids);
        try {
            statement.step();
        } catch (const db::Error& e) {
            throw map_write_error(e, db_, catalogue_, {table, Operation::update, &values, ids});
        }
        // Re-checks the updated rows against the rule for new rows.
        if (const CompiledSql check = compiler.rejected_new_rows(table, Operation::update, ids);
            !check.sql.empty()) {
            db::Statement rejected = prepared(db_, check);
            rejected.step();
            if (rejected.column_int64(0) > 0) throw row_security_error(table);
        }
    }
    const auto count = static_cast<std::int64_t>(rowids.size());
    if (single && count != 1) throw singular_error(count);
    std::string representation;
    if (prefer.representation) representation = run_body(db_, compiler.representation(table, query, ids)).json;
    transaction.commit();

    HttpAnswer answer = prefer.representation
                            ? json_answer(200, single ? single_element(representation)
                                                      : std::move(representation),
                                          single)
                            : empty_answer(204);
    if (prefer.count) answer.headers.emplace_back("Content-Range", content_range(0, count, count));
    return answer;
}

HttpAnswer RestEngine::remove(const schema::Table& table, const RestRequest& request,
                              const Caller& caller) {
    const bool single = wants_single_object(request.accept);
    const Preferences prefer = parse_prefer(request.prefer);
    const ParsedQuery query = parse_query_string(request.query);
    const QueryCompiler compiler(catalogue_, rules_, caller);
    compiler.require_permission(table, Operation::remove);

    db::Transaction transaction(db_);
    std::vector<std::int64_t> rowids;
    {
        db::Statement targets = prepared(db_, compiler.target_rows(table, query, Operation::remove));
        while (targets.step()) rowids.push_back(targets.column_int64(0));
    }
    const auto count = static_cast<std::int64_t>(rowids.size());
    if (single && count != 1) throw singular_error(count);
    const std::string ids = rowids_json(rowids);
    std::string representation;
    // Built before the delete, since the rows are gone afterwards.
    if (prefer.representation) representation = run_body(db_, compiler.representation(table, query, ids)).json;
    // With no targets no DELETE runs, and the commit still completes.
    if (!rowids.empty()) {
        db::Statement statement = db_.prepare("DELETE FROM " + SqlBuilder::quote(table.name) +
                                              " WHERE rowid IN (SELECT value FROM json_each(?1))");
        statement.bind(1, ids);
        try {
            statement.step();
        } catch (const db::Error& e) {
            throw map_write_error(e, db_, catalogue_, {table, Operation::remove, nullptr, ids});
        }
    }
    transaction.commit();

    HttpAnswer answer = prefer.representation
                            ? json_answer(200, single ? single_element(representation)
                                                      : std::move(representation),
                                          single)
                            : empty_answer(204);
    if (prefer.count) answer.headers.emplace_back("Content-Range", content_range(0, count, count));
    return answer;
}

HttpAnswer RestEngine::call(const std::string& name, const RestRequest& request,
                            const Caller& caller) {
    // Arguments default to an empty object; a blank POST body is accepted.
    nlohmann::json args = nlohmann::json::object();
    if (request.method == "POST") {
        if (request.body.find_first_not_of(" \t\r\n") != std::string::npos) {
            args = parse_body(request.body);
            if (!args.is_object()) throw RestError(400, "PGRST102", "Empty or invalid json");
        }
    } else if (request.method == "GET" || request.method == "HEAD") {
        // Query arguments are strings, and a repeated key keeps its last value.
        for (const auto& [key, value] : parse_form(request.query)) args[key] = value;
    } else {
        throw RestError(405, "PGRST117", "Unsupported HTTP method: " + request.method);
    }

    const auto found = functions_.find(name);
    if (found == functions_.end()) {
        std::string keys;
        // Keys come out sorted, since nlohmann::json objects keep their keys in order.
        for (const auto& [key, value] : args.items()) keys += (keys.empty() ? "" : ", ") + key;
        std::vector<std::string> names;
        for (const auto& [known, fn] : functions_) names.push_back(known);
        std::optional<std::string> hint;
        if (auto close = closest_name(name, names)) {
            hint = "Perhaps you meant to call the function public." + *close;
        }
        throw RestError(404, "PGRST202",
                        "Could not find the function public." + name +
                            (keys.empty() ? " without parameters" : "(" + keys + ")") +
                            " in the schema cache",
                        "Searched for the function public." + name +
                            (keys.empty() ? " without parameters"
                                          : " with parameters " + keys) +
                            ", but no matches were found in the schema cache.",
                        hint);
    }
    // The function receives the arguments, the caller and the shared connection, and makes the
    // whole answer.
    return found->second(args, caller, db_);
}

}  // namespace domivel::dataservice::rest
