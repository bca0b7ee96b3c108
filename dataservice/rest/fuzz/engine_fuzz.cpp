// Fuzz target: whole requests (method, table, query string, body) against a seeded database.
// Every input must get an answer with a status and, when there is a body, valid JSON — never a
// crash, a hang or an unmapped database error.
#include "rest/rest_engine.hpp"
#include "schema/public_migrations.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

using namespace domivel::dataservice;

const std::string owner = "aaaaaaaa-0000-4000-8000-000000000001";

struct Fixture {
    db::Database db = db::Database::open_in_memory();
    std::unique_ptr<rest::RestEngine> engine;
    Fixture() {
        schema::apply_public_migrations(db);
        db.exec("INSERT INTO users (id, role) VALUES ('" + owner + "', 'owner');"
                "INSERT INTO properties (id, user_id, name, address) VALUES "
                "('10000000-0000-4000-8000-000000000000', '" + owner + "', 'P', 'A');"
                "INSERT INTO tenants (id, user_id, name, property_id, rent_amount) VALUES "
                "('20000000-0000-4000-8000-000000000000', '" + owner + "', 'T', "
                "'10000000-0000-4000-8000-000000000000', 100);");
        engine = std::make_unique<rest::RestEngine>(db);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;  // one database for the whole run; writes accumulate, as in use
    if (size < 2) return 0;
    static constexpr std::array methods{"GET", "HEAD", "POST", "PATCH", "DELETE"};
    static constexpr std::array tables{"tenants", "properties", "payments", "rooms", "users",
                                       "profiles", "notifications", "rpc/none"};
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t split = input.find('\n');
    rest::RestRequest request;
    request.method = methods[data[0] % methods.size()];
    request.path = tables[data[1] % tables.size()];
    request.query = std::string(input.substr(0, split));
    request.body = split == std::string_view::npos ? std::string() : std::string(input.substr(split + 1));
    request.prefer = data[0] & 0x80 ? "return=representation, count=exact" : "";
    request.accept = data[1] & 0x80 ? "application/vnd.pgrst.object+json" : "*/*";
    const Caller caller{Caller::Role::authenticated, owner, "o@example.fr"};
    const HttpAnswer answer = fixture.engine->handle(request, caller);
    if (answer.status < 200 || answer.status > 599 || answer.status == 500) std::abort();
    if (!answer.body.empty() && !nlohmann::json::accept(answer.body)) std::abort();
    return 0;
}
