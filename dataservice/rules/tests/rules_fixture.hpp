// An in-memory database with the public tables and the service's rules, two owners (Alice and
// Bob) and a hotel with one room for Alice; helpers insert rows the way the service stores them.
#pragma once

#include "db/database.hpp"
#include "rules/rules_migrations.hpp"
#include "schema/public_migrations.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace domivel::dataservice::rules::testing {

inline const std::string alice = "aaaaaaaa-0000-4000-8000-000000000001";
inline const std::string bob = "bbbbbbbb-0000-4000-8000-000000000002";

class RulesTest : public ::testing::Test {
protected:
    RulesTest() : db(db::Database::open_in_memory()) {
        schema::apply_public_migrations(db);
        apply_rules_migrations(db);
        for (const auto& [id, name] : {std::pair{alice, "Alice"}, std::pair{bob, "Bob"}}) {
            db::Statement user = db.prepare(
                "INSERT INTO users (id, email, full_name) VALUES (?1, lower(?2) || '@example.fr', ?2)");
            user.bind(1, id);
            user.bind(2, name);
            user.step();
            db::Statement profile = db.prepare(
                "INSERT INTO profiles (id, email, full_name) VALUES (?1, lower(?2) || '@example.fr', ?2)");
            profile.bind(1, id);
            profile.bind(2, name);
            profile.step();
        }
        hotel = insert("INSERT INTO properties (user_id, name, type, address) "
                       "VALUES (?1, 'Hôtel Teranga', 'Hotel', 'Dakar') RETURNING id",
                       {alice});
        room = insert("INSERT INTO rooms (owner_id, property_id, room_number, price_per_night) "
                      "VALUES (?1, ?2, '101', 20000) RETURNING id",
                      {alice, hotel});
    }

    // Runs `sql` with text parameters and returns the first column of the first row.
    std::string insert(const std::string& sql, std::initializer_list<std::string> params) {
        db::Statement statement = db.prepare(sql);
        int index = 1;
        for (const auto& p : params) statement.bind(index++, p);
        std::string first;
        if (!statement.step()) return first;  // stepping a finished statement would run it again
        if (statement.column_count() > 0) first = std::string(statement.column_text(0));
        while (statement.step()) {
        }
        return first;
    }

    void exec(const std::string& sql, std::initializer_list<std::string> params = {}) {
        insert(sql, params);
    }

    // A single value as text ("" for NULL).
    std::string value(const std::string& sql, std::initializer_list<std::string> params = {}) {
        return insert(sql, params);
    }

    std::int64_t count(const std::string& sql, std::initializer_list<std::string> params = {}) {
        return std::stoll(value(sql, params));
    }

    // A booking of Alice's room; price as SQL text ("NULL" for none).
    std::string book(const std::string& check_in, const std::string& check_out,
                     const std::string& price, const std::string& guest = "Awa Ndiaye") {
        return insert("INSERT INTO room_bookings (owner_id, property_id, room_id, guest_name, "
                      "check_in_date, check_out_date, price_per_night) VALUES (?1, ?2, ?3, ?4, ?5, ?6, " +
                          price + ") RETURNING id",
                      {alice, hotel, room, guest, check_in, check_out});
    }

    std::string pay(const std::string& booking, const std::string& amount) {
        return insert("INSERT INTO room_payments (owner_id, booking_id, amount, payment_method) "
                      "VALUES (?1, ?2, " + amount + ", 'Espèces') RETURNING id",
                      {alice, booking});
    }

    db::Database db;
    std::string hotel;
    std::string room;
};

}  // namespace domivel::dataservice::rules::testing
