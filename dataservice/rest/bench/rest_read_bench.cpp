// Benchmark helper for bench/rest_read.mjs: the payments list of one account (200 rows, each
// with its tenant's and property's names) read (a) straight from SQLite with a hand-written
// join, and (b) through the REST engine in-process (compiled statement + JSON body, no HTTP).
// Prints one JSON line with the medians in microseconds.
#include "rest/rest_engine.hpp"
#include "schema/public_migrations.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace domivel::dataservice;
using Clock = std::chrono::steady_clock;

// Times each call of f with the steady clock and returns the middle sorted sample in microseconds;
// with an even count it is the upper middle (300 runs gives index 150). runs must be at least 1,
// since the empty vector would otherwise be indexed.
template <class F>
double median_us(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Optional positional arguments: row count, then run count (defaults 200 and 300); std::stoi
    // throws on non-numeric text.
    const int rows = argc > 1 ? std::stoi(argv[1]) : 200;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 300;
    // The process id in the folder name keeps simultaneous runs from sharing one database file.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("domivel-rest-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    double direct = 0, engine_time = 0;
    std::size_t body_size = 0;
    {
        db::Database db = db::Database::open(dir / "data.sqlite");
        schema::apply_public_migrations(db);
        const std::string owner = "aaaaaaaa-0000-4000-8000-000000000001";
        db.exec("INSERT INTO users (id, email, role) VALUES ('" + owner + "', 'b@e.fr', 'owner')");
        {
            // All seeded tenants and payments go in one transaction, committed after the loop.
            db::Transaction t(db);
            db.exec("INSERT INTO properties (id, user_id, name, address) VALUES "
                    "('10000000-0000-4000-8000-000000000000', '" + owner + "', 'Résidence', 'Dakar')");
            db::Statement tenant = db.prepare(
                "INSERT INTO tenants (user_id, name, property_id) VALUES (?1, ?2, "
                "'10000000-0000-4000-8000-000000000000') RETURNING id");
            db::Statement payment = db.prepare(
                "INSERT INTO payments (user_id, tenant_id, property_id, amount, due_date, status) "
                "VALUES (?1, ?2, '10000000-0000-4000-8000-000000000000', 150000, ?3, 'pending')");
            for (int i = 0; i < rows; ++i) {
                tenant.bind(1, owner);
                tenant.bind(2, "Locataire " + std::to_string(i));
                tenant.step();
                // The id is copied into a std::string before reset, so it outlives the statement's
                // current row.
                const std::string tenant_id(tenant.column_text(0));
                tenant.reset();
                payment.bind(1, owner);
                payment.bind(2, tenant_id);
                // Due dates cycle through the twelve months, zero-padded below 10: i = 13 gives 13
                // % 12 + 1 = 2, so "2026-02-05".
                payment.bind(3, "2026-" + std::string(i % 12 < 9 ? "0" : "") +
                                    std::to_string(i % 12 + 1) + "-05");
                payment.step();
                payment.reset();
            }
            t.commit();
        }

        // (a) The same rows and names with a plain join, every column read.
        db::Statement join = db.prepare(
            "SELECT p.*, t.name, pr.name FROM payments p "
            "LEFT JOIN tenants t ON t.id = p.tenant_id "
            "LEFT JOIN properties pr ON pr.id = p.property_id "
            "WHERE p.user_id = ?1 ORDER BY p.due_date DESC");
        // Each sample binds the owner, reads the text of every column of every row so the work
        // cannot be skipped, then resets; zero bytes means an empty result and aborts the run.
        direct = median_us(runs, [&] {
            join.bind(1, owner);
            std::size_t bytes = 0;
            while (join.step()) {
                for (int c = 0; c < join.column_count(); ++c) bytes += join.column_text(c).size();
            }
            join.reset();
            if (bytes == 0) std::abort();
        });

        // (b) The engine, as the page asks for it.
        rest::RestEngine engine(db);
        // A signed-in caller who owns the seeded rows, so the access rules let all of them
        // through.
        const Caller caller{Caller::Role::authenticated, owner, "b@e.fr"};
        const rest::RestRequest request{"GET", "payments",
                                        "select=*,tenants(name),properties(name)&order=due_date.desc",
                                        "", "*/*", ""};
        // Each sample is one full handle call; any non-200 status aborts, and body_size keeps the
        // last sample's body length.
        engine_time = median_us(runs, [&] {
            const HttpAnswer answer = engine.handle(request, caller);
            if (answer.status != 200) std::abort();
            body_size = answer.body.size();
        });
    }
    std::filesystem::remove_all(dir);
    std::printf("{\"rows\":%d,\"runs\":%d,\"direct_sqlite_us\":%.1f,\"engine_us\":%.1f,\"body_bytes\":%zu}\n",
                rows, runs, direct, engine_time, body_size);
    return 0;
}
