// The /rest/v1 endpoint: PostgREST-compatible reads and writes of the public tables and calls
// of server functions (/rpc/<name>), under the per-table access rules.
//
// An engine works on one connection and is used by one thread at a time.
#pragma once

#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "db/database.hpp"
#include "rest/access_rules.hpp"
#include "rest/query_compiler.hpp"
#include "schema/catalogue.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

namespace domivel::dataservice::rest {

struct RestRequest {
    std::string method;  // GET, HEAD, POST, PATCH, DELETE
    std::string path;    // after "/rest/v1/", e.g. "payments" or "rpc/log_activity"
    std::string query;   // raw, still form-encoded, without '?'
    std::string prefer;  // the Prefer header
    std::string accept;  // the Accept header
    std::string body;
};

// A server function: receives the named arguments (a JSON object), the caller and the
// database, and returns the finished answer (rpc_json / rpc_void build the usual ones). It
// may throw RestError for PostgREST-shaped errors; database errors are mapped for it.
using RpcFunction =
    std::function<HttpAnswer(const nlohmann::json& args, const Caller& caller, db::Database& db)>;

// 200 with a JSON value (a scalar, an object, or an array of rows).
HttpAnswer rpc_json(const nlohmann::json& value);
// 204 without a body, for functions that return nothing.
HttpAnswer rpc_void();

class RestEngine {
public:
    // Reads the catalogue from `db`, registers the SQL functions the statements use, and
    // applies the standard access rules.
    explicit RestEngine(db::Database& db);
    RestEngine(db::Database& db, AccessRules rules);

    HttpAnswer handle(const RestRequest& request, const Caller& caller);

    void register_function(std::string name, RpcFunction function);

    // Re-reads the catalogue after a schema change.
    void reload_catalogue();
    const schema::Catalogue& catalogue() const noexcept { return catalogue_; }

private:
    HttpAnswer dispatch(const RestRequest& request, const Caller& caller);
    HttpAnswer read(const schema::Table& table, const RestRequest& request, const Caller& caller);
    HttpAnswer insert(const schema::Table& table, const RestRequest& request,
                      const Caller& caller);
    HttpAnswer update(const schema::Table& table, const RestRequest& request,
                      const Caller& caller);
    HttpAnswer remove(const schema::Table& table, const RestRequest& request,
                      const Caller& caller);
    HttpAnswer call(const std::string& name, const RestRequest& request, const Caller& caller);
    const schema::Table& exposed_table(const std::string& name) const;
    // A prepared statement for `compiled`, reused across requests, with its parameters bound.
    // Reset it (StatementUse does) before the connection is used for anything else.
    db::Statement& cached(const CompiledSql& compiled);

    db::Database& db_;
    AccessRules rules_;
    schema::Catalogue catalogue_;
    std::map<std::string, RpcFunction, std::less<>> functions_;
    std::map<std::string, db::Statement, std::less<>> statements_;
};

}  // namespace domivel::dataservice::rest
