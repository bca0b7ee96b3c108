/*
 * Assembles the single version-1 migration of the public component. The table SQL comes from an
 * included template, one AFTER UPDATE trigger is appended per listed table, and the {uuid} and
 * {now} placeholders are then replaced by the header's SQL expressions.
 */
#include "schema/public_migrations.hpp"

#include <array>
#include <string>

namespace domivel::dataservice::schema {
namespace {

constexpr std::string_view version1_template =
#include "public_schema.sql.inc"
    ;

// Tables whose updated_at the database keeps current on every update.
constexpr std::array touched_tables{
    "users", "subscription_plans", "profiles", "app_settings", "app_customization",
    "properties", "tenants", "contracts", "payments", "notifications", "rooms",
    "room_bookings", "room_payments", "team_members", "activity_logs",
};

using db::replace_all;

std::string build_version1() {
    std::string sql(version1_template);
    for (std::string_view table : touched_tables) {
        // As an AFTER UPDATE trigger, it overwrites even an updated_at the statement itself set.
        // It is appended before the substitutions below, so its {now} placeholder is replaced too.
        sql += "CREATE TRIGGER ";
        sql += table;
        sql += "_touch_updated_at AFTER UPDATE ON ";
        sql += table;
        sql += " FOR EACH ROW BEGIN UPDATE ";
        sql += table;
        sql += " SET updated_at = {now} WHERE rowid = NEW.rowid; END;\n";
    }
    sql = replace_all(std::move(sql), "{uuid}", sql_new_uuid);
    return replace_all(std::move(sql), "{now}", sql_now);
}

}  // namespace

// Function-local statics are initialized once and thread-safely, and the returned span points into
// storage that lives for the whole program.
std::span<const db::Migration> public_migrations() {
    // Built once; immutable afterwards.
    static const std::string version1 = build_version1();
    static const std::array migrations{
        db::Migration{1, "public tables", version1},
    };
    return migrations;
}

void apply_public_migrations(db::Database& db) {
    db::apply_migrations(db, public_component, public_migrations());
}

}  // namespace domivel::dataservice::schema
