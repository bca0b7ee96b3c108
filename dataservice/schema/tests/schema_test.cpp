/*
 * Checks the public schema that apply_public_migrations creates on a fresh in-memory database. It
 * covers the Catalogue read back from it, generated ids and timestamps, and seed rows. It also
 * covers foreign-key and CHECK enforcement with PostgreSQL-style constraint names, and checks that
 * applying the migrations again keeps existing data. The helpers run raw SQL and return either the
 * first value or the SQLite extended error code.
 */
#include "schema/catalogue.hpp"
#include "schema/public_migrations.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace domivel::dataservice::schema {
namespace {

db::Database migrated() {
    db::Database db = db::Database::open_in_memory();
    apply_public_migrations(db);
    return db;
}

std::string scalar(db::Database& db, std::string_view sql) {
    db::Statement s = db.prepare(sql);
    // Returns the marker <null> both when there is no row and when the value is NULL, so either
    // case differs from an empty string.
    if (!s.step() || s.column_is_null(0)) return "<null>";
    return std::string(s.column_text(0));
}

int constraint_code(db::Database& db, std::string_view sql, std::string* message = nullptr) {
    try {
        db.exec(sql);
    } catch (const db::Error& e) {
        if (message) *message = e.what();
        // The extended code, such as SQLITE_CONSTRAINT_CHECK, tells which kind of constraint
        // failed; a statement that succeeds gives SQLITE_OK.
        return e.extended_code();
    }
    return SQLITE_OK;
}

TEST(PublicSchema, CatalogueListsEveryPublicTableWithTypes) {
    db::Database db = migrated();
    const Catalogue catalogue = Catalogue::read(db);
    std::set<std::string> names;
    for (const Table& t : catalogue.tables()) names.insert(t.name);
    const std::set<std::string> expected{
        "activity_logs", "app_customization", "app_settings", "contracts", "notifications",
        "payments", "profiles", "properties", "room_bookings", "room_payments", "rooms",
        "subscription_plans", "team_members", "tenants", "users"};
    EXPECT_EQ(names, expected);

    const Table* payments = catalogue.table("payments");
    ASSERT_NE(payments, nullptr);
    EXPECT_EQ(payments->primary_key, std::vector<std::string>{"id"});
    EXPECT_EQ(payments->column("amount")->type, ColumnType::numeric);
    EXPECT_TRUE(payments->column("amount")->not_null);
    EXPECT_EQ(payments->column("due_date")->type, ColumnType::date);
    EXPECT_EQ(payments->column("created_at")->type, ColumnType::timestamptz);
    EXPECT_FALSE(payments->column("paid_date")->not_null);
    EXPECT_EQ(catalogue.table("notifications")->column("read")->type, ColumnType::boolean);
    EXPECT_EQ(catalogue.table("rooms")->column("amenities")->type, ColumnType::jsonb);
    EXPECT_EQ(catalogue.table("app_settings")->column("id")->type, ColumnType::integer);

    ASSERT_EQ(payments->foreign_keys.size(), 2u);
    // The first payments key must point at id, whether REFERENCES names it or it was filled in
    // from the target's single-column primary key.
    EXPECT_EQ(payments->foreign_keys[0].foreign_column, "id");
    std::set<std::string> fk_names;
    for (const auto& fk : payments->foreign_keys) fk_names.insert(fk.name);
    EXPECT_EQ(fk_names, (std::set<std::string>{"payments_tenant_id_fkey",
                                               "payments_property_id_fkey"}));
    // owner_id alone must be among app_customization's unique keys, next to its primary key.
    EXPECT_TRUE(catalogue.table("app_customization")->is_unique({"owner_id"}));
    EXPECT_TRUE(payments->is_unique({"id"}));
    EXPECT_FALSE(payments->is_unique({"tenant_id"}));
    // Six foreign keys across the public tables point at properties.
    EXPECT_EQ(catalogue.references_to("properties").size(), 6u);
}

TEST(PublicSchema, ServiceAssignsUuidsAndOffsetTimestamps) {
    db::Database db = migrated();
    db.exec("INSERT INTO properties (user_id, name, address) VALUES "
            "('00000000-0000-4000-8000-000000000001', 'A', 'Rue 1')");
    const std::string id = scalar(db, "SELECT id FROM properties");
    // Version-4 layout, as sql_new_uuid builds it: the third group starts with 4, and the fourth
    // starts with one of 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    const std::string created = scalar(db, "SELECT created_at FROM properties");
    EXPECT_TRUE(std::regex_match(
        created, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}\+00:00)")))
        << created;
    // Defaults fill the omitted type and units columns.
    EXPECT_EQ(scalar(db, "SELECT type || ' ' || units FROM properties"), "Appartement 1");

    // The statement sets updated_at explicitly, and the touch trigger still replaces it with the
    // current time.
    db.exec("UPDATE properties SET updated_at = '2000-01-01T00:00:00.000+00:00', name = 'B'");
    EXPECT_NE(scalar(db, "SELECT updated_at FROM properties"), "2000-01-01T00:00:00.000+00:00");
}

TEST(PublicSchema, SeedsSettingsRowAndPlans) {
    db::Database db = migrated();
    EXPECT_EQ(scalar(db, "SELECT app_name FROM app_settings WHERE id = 1"), "Domivel");
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM subscription_plans"), "3");
    // app_settings keeps only the seeded row with id 1; another id fails its CHECK.
    EXPECT_EQ(constraint_code(db, "INSERT INTO app_settings (id) VALUES (2)"),
              SQLITE_CONSTRAINT_CHECK);
}

TEST(PublicSchema, ForeignKeysRefuseOrphansAndBookingPaymentsFollowTheirBooking) {
    db::Database db = migrated();
    // The user id 'u' matches no users row, yet these inserts succeed. Only the property, room and
    // booking links are checked below.
    db.exec(R"sql(
        INSERT INTO properties (id, user_id, name, address) VALUES
            ('10000000-0000-4000-8000-000000000000', 'u', 'Hôtel', 'Rue'),
            ('20000000-0000-4000-8000-000000000000', 'u', 'Vide', 'Rue');
        INSERT INTO rooms (id, owner_id, property_id, room_number) VALUES
            ('30000000-0000-4000-8000-000000000000', 'u', '10000000-0000-4000-8000-000000000000', '101');
        INSERT INTO room_bookings (id, owner_id, property_id, room_id, guest_name, check_in_date, check_out_date)
            VALUES ('40000000-0000-4000-8000-000000000000', 'u', '10000000-0000-4000-8000-000000000000',
                    '30000000-0000-4000-8000-000000000000', 'Awa', '2026-01-01', '2026-01-03');
        INSERT INTO room_payments (owner_id, booking_id, amount, payment_method)
            VALUES ('u', '40000000-0000-4000-8000-000000000000', 1000, 'Espèces');
    )sql");
    // The hotel still has a room and the room still has a booking, so both deletes fail. The empty
    // property deletes without error. Deleting the booking removes its payment with it instead of
    // failing.
    EXPECT_EQ(constraint_code(db, "DELETE FROM properties WHERE id LIKE '1%'"),
              SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(constraint_code(db, "DELETE FROM rooms"), SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(constraint_code(db, "DELETE FROM properties WHERE id LIKE '2%'"), SQLITE_OK);
    EXPECT_EQ(constraint_code(db, "DELETE FROM room_bookings"), SQLITE_OK);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM room_payments"), "0");
    // A property_id naming no property is refused on insert as well.
    EXPECT_EQ(constraint_code(
                  db, "INSERT INTO tenants (user_id, name, property_id) VALUES ('u', 'x', 'nope')"),
              SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST(PublicSchema, ChecksNameTheirConstraint) {
    db::Database db = migrated();
    struct Case {
        std::string_view sql;
        std::string_view constraint;
    };
    // Each failing CHECK must carry its <table>_<column>_check name in the error message.
    const Case cases[] = {
        {"INSERT INTO properties (user_id, name, address, units) VALUES ('u','n','a',0)",
         "properties_units_check"},
        {"INSERT INTO properties (user_id, name, address, type) VALUES ('u','n','a','Igloo')",
         "properties_type_check"},
        {"INSERT INTO app_customization (owner_id, primary_color) VALUES ('u', 'blue')",
         "app_customization_primary_color_check"},
        {"INSERT INTO notifications (user_id, title, type) VALUES ('u', 't', 'spam')",
         "notifications_type_check"},
        {"INSERT INTO team_members (owner_id, full_name, email, role) VALUES ('u','n','e','boss')",
         "team_members_role_check"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(constraint_code(db, c.sql, &message), SQLITE_CONSTRAINT_CHECK) << c.sql;
        EXPECT_NE(message.find(c.constraint), std::string::npos) << message;
    }
    // A hex colour passes the same primary_color check.
    EXPECT_EQ(constraint_code(db, "INSERT INTO app_customization (owner_id, primary_color) "
                                  "VALUES ('u', '#3B82F6')"),
              SQLITE_OK);
}

TEST(PublicSchema, UpgradingKeepsData) {
    db::Database db = migrated();
    db.exec("INSERT INTO users (id, email) VALUES ('u', 'a@b.c')");
    // Running the migrations again on a migrated database must leave the existing user row in
    // place.
    apply_public_migrations(db);
    EXPECT_EQ(scalar(db, "SELECT email FROM users"), "a@b.c");
}

}  // namespace
}  // namespace domivel::dataservice::schema
