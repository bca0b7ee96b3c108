/*
 * Builds the rules component's migration list, which holds one version-1 script. The script comes
 * from an included SQL template whose {refresh_figures} and {rent_paid_message} placeholders are
 * filled with the SQL fragments defined below. It is then applied through the shared migration
 * runner.
 */
#include "rules/rules_migrations.hpp"

#include "rules/sql_text.hpp"

#include <array>
#include <string>

namespace domivel::dataservice::rules {
namespace {

constexpr std::string_view version1_template =
#include "rules_schema.sql.inc"
    ;

// Every figure from the view, so that all writers agree on one definition.
constexpr std::string_view refresh_figures =
    "UPDATE room_bookings SET "
    "total_amount = (SELECT f.total_amount FROM rule_booking_figures AS f WHERE f.booking_id = room_bookings.id), "
    "amount_paid = (SELECT f.amount_paid FROM rule_booking_figures AS f WHERE f.booking_id = room_bookings.id), "
    "payment_status = (SELECT f.payment_status FROM rule_booking_figures AS f WHERE f.booking_id = room_bookings.id)";

// Builds the rent-paid message as an SQL expression over the trigger row NEW. It names the tenant
// only when that tenant belongs to the same owner; otherwise it falls back to the nameless
// sentence.
std::string rent_paid_message() {
    const std::string tenant = sql_text::own_tenant_name("NEW.tenant_id", "NEW.user_id");
    const std::string amount = sql_text::money("NEW.amount");
    const std::string due = sql_text::date("NEW.due_date");
    return "CASE WHEN " + tenant + " IS NULL THEN 'Un loyer de ' || " + amount +
           " || ' (échéance du ' || " + due + " || ') a été payé.' ELSE " + tenant +
           " || ' a payé son loyer de ' || " + amount + " || ' (échéance du ' || " + due +
           " || ').' END";
}

using db::replace_all;

std::string build_version1() {
    std::string sql(version1_template);
    sql = replace_all(std::move(sql), "{refresh_figures}", refresh_figures);
    return replace_all(std::move(sql), "{rent_paid_message}", rent_paid_message());
}

}  // namespace

// The static locals build the script on the first call only, and the returned span points into
// storage that lives for the whole program.
std::span<const db::Migration> rules_migrations() {
    // Built once; immutable afterwards.
    static const std::string version1 = build_version1();
    static const std::array migrations{
        db::Migration{1, "booking figures, notifications, invitation e-mails", version1},
    };
    return migrations;
}

void apply_rules_migrations(db::Database& db) {
    db::apply_migrations(db, rules_component, rules_migrations());
}

}  // namespace domivel::dataservice::rules
