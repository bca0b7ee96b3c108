// A migrated in-memory database with an engine and three accounts: two owners and a super
// administrator, plus helpers that send requests the way the data client does.
#pragma once

#include "rest/rest_engine.hpp"
#include "schema/public_migrations.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace domivel::dataservice::rest::testing {

// Fixed UUIDs let tests build id=eq filters and compare ids; make_db inserts the same ids into
// users and profiles.
inline const std::string alice_id = "aaaaaaaa-0000-4000-8000-000000000001";
inline const std::string bob_id = "bbbbbbbb-0000-4000-8000-000000000002";
inline const std::string admin_id = "cccccccc-0000-4000-8000-000000000003";

inline Caller user(const std::string& id) {
    return Caller{Caller::Role::authenticated, id, id.substr(0, 5) + "@example.com"};
}
// The default Caller is anonymous; the access tests expect 401 for it on every verb.
inline Caller anon() { return Caller{}; }
// No id or email: the access tests show this role sees all rows and fills no owner column.
inline Caller service() { return Caller{Caller::Role::service_role, {}, {}}; }

class EngineTest : public ::testing::Test {
protected:
    // db_ is declared before engine_, so it is built, migrated and seeded before the engine is
    // constructed from it.
    EngineTest() : db_(make_db()), engine_(db_) {}

    static db::Database make_db() {
        db::Database db = db::Database::open_in_memory();
        schema::apply_public_migrations(db);
        db.exec("INSERT INTO users (id, email, full_name, role) VALUES "
                "('" + alice_id + "', 'alice@example.com', 'Alice', 'owner'), "
                "('" + bob_id + "', 'bob@example.com', 'Bob', 'owner'), "
                "('" + admin_id + "', 'admin@example.com', 'Admin', 'super_admin');"
                "INSERT INTO profiles (id, full_name, email) VALUES "
                "('" + alice_id + "', 'Alice', 'alice@example.com'), "
                "('" + bob_id + "', 'Bob', 'bob@example.com'), "
                "('" + admin_id + "', 'Admin', 'admin@example.com');");
        return db;
    }

    // Arguments are passed in RestRequest's field order (method, path, query, prefer, accept,
    // body), not in this function's order; the default accept answers with arrays.
    HttpAnswer send(const Caller& caller, std::string method, std::string path,
                    std::string query = {}, std::string body = {}, std::string prefer = {},
                    std::string accept = "*/*") {
        return engine_.handle(RestRequest{std::move(method), std::move(path), std::move(query),
                                          std::move(prefer), std::move(accept), std::move(body)},
                              caller);
    }
    HttpAnswer get(const Caller& c, std::string path, std::string query = "select=*") {
        return send(c, "GET", std::move(path), std::move(query));
    }
    // With this accept header the engine answers with one object, or 406 when no row matches.
    HttpAnswer get_single(const Caller& c, std::string path, std::string query) {
        return send(c, "GET", std::move(path), std::move(query), {}, {},
                    "application/vnd.pgrst.object+json");
    }
    HttpAnswer insert(const Caller& c, std::string path, nlohmann::json body,
                      std::string query = {}, std::string prefer = {}) {
        return send(c, "POST", std::move(path), std::move(query), body.dump(), std::move(prefer));
    }
    HttpAnswer update(const Caller& c, std::string path, std::string query, nlohmann::json body,
                      std::string prefer = {}) {
        return send(c, "PATCH", std::move(path), std::move(query), body.dump(), std::move(prefer));
    }
    HttpAnswer remove(const Caller& c, std::string path, std::string query,
                      std::string prefer = {}) {
        return send(c, "DELETE", std::move(path), std::move(query), {}, std::move(prefer));
    }

    // Inserts as `owner` and returns the new row.
    nlohmann::json create(const std::string& owner, const std::string& table, nlohmann::json row) {
        // Asks for the row back as a single object so the generated id and owner columns can be
        // read; a status other than 201 fails the test, and a body that is not JSON makes parse
        // throw.
        HttpAnswer a = send(user(owner), "POST", table, "select=*", row.dump(),
                            "return=representation", "application/vnd.pgrst.object+json");
        EXPECT_EQ(a.status, 201) << a.body;
        return nlohmann::json::parse(a.body);
    }

    static nlohmann::json parsed(const HttpAnswer& a) { return nlohmann::json::parse(a.body); }
    static std::string code(const HttpAnswer& a) {
        // Parsing without exceptions gives a discarded value on non-JSON or empty bodies such as a
        // 204, so code returns "" instead of throwing.
        const auto j = nlohmann::json::parse(a.body, nullptr, false);
        return j.is_object() && j.contains("code") ? j["code"].get<std::string>() : "";
    }
    static std::string header(const HttpAnswer& a, std::string_view name) {
        // The name must match exactly, case included; the first match wins.
        for (const auto& [k, v] : a.headers) {
            if (k == name) return v;
        }
        return {};
    }

    // Reads the first column of the first row straight from db_, bypassing the engine and its
    // rules.
    std::int64_t count(std::string_view sql) {
        db::Statement s = db_.prepare(sql);
        s.step();
        return s.column_int64(0);
    }

    db::Database db_;
    RestEngine engine_;
};

}  // namespace domivel::dataservice::rest::testing
