/*
 * Runs the daily status checks as SQL statements inside one transaction, each with today's date
 * bound as ?1. For each kind of change, a notification INSERT runs before the status UPDATE with
 * the same row filter, so the notices pick their rows before the update moves them out of that
 * filter. CheckResults holds the rows each UPDATE changed.
 */
#include "rules/scheduled_checks.hpp"

#include "rules/sql_text.hpp"

#include <string>

namespace domivel::dataservice::rules {
namespace {

// SQL condition, true unless the owner has a rule_alert_preferences row whose column `kind` is
// false; an owner with no row gets every alert.
std::string alerts_on(std::string_view kind, std::string_view owner) {
    return "NOT EXISTS (SELECT 1 FROM rule_alert_preferences AS a WHERE a.user_id = " +
           std::string(owner) + " AND NOT a." + std::string(kind) + ")";
}

// Rows are ordered by due date and then rowid, so the oldest rents get their notifications first.
std::string overdue_notifications() {
    const std::string tenant = sql_text::own_tenant_name("p.tenant_id", "p.user_id");
    const std::string amount = sql_text::money("p.amount");
    const std::string due = sql_text::date("p.due_date");
    return "INSERT INTO notifications (user_id, title, message, type, priority, link_to) "
           "SELECT p.user_id, 'Paiement en retard', "
           "CASE WHEN " + tenant + " IS NULL THEN 'Un loyer de ' || " + amount +
           " || ' dû le ' || " + due + " || ' est en retard.' ELSE 'Le loyer de ' || " + amount +
           " || ' dû le ' || " + due + " || ' par ' || " + tenant +
           " || ' est en retard.' END, 'payment', 'urgent', 'payments' "
           "FROM payments AS p WHERE p.status = 'pending' AND date(p.due_date) < ?1 AND " +
           alerts_on("payment_alerts", "p.user_id") + " ORDER BY p.due_date, p.rowid";
}

// The comparison is strict: a rent due 2026-03-05 is still pending on the run of 2026-03-05 and
// becomes overdue on the run of 2026-03-06.
constexpr std::string_view mark_overdue =
    "UPDATE payments SET status = 'overdue' WHERE status = 'pending' AND date(due_date) < ?1";

// Which contracts each step picks: ended ones first, so that a contract past its end never
// counts as expiring. "Ending within 30 days" counts today and the 30 days after it.
constexpr std::string_view ended_contracts =
    "c.status IN ('active', 'expiring_soon') AND date(c.end_date) < ?1";
// With today 2026-03-05, an active contract ending from 2026-03-05 through 2026-04-04 is picked;
// one ending earlier was already marked expired by the step before.
constexpr std::string_view expiring_contracts =
    "c.status = 'active' AND date(c.end_date) BETWEEN ?1 AND date(?1, '+30 days')";

// Titles and texts are spliced into quoted SQL literals, so only the fixed strings of this file
// are passed. The property name is added in parentheses only when the property has the same owner;
// otherwise coalesce yields ''.
std::string contract_notifications(std::string_view which, std::string_view title,
                                   std::string_view known_tenant_text,
                                   std::string_view unknown_tenant_text, std::string_view priority) {
    const std::string tenant = sql_text::own_tenant_name("c.tenant_id", "c.user_id");
    const std::string property =
        "(SELECT pr.name FROM properties AS pr WHERE pr.id = c.property_id AND pr.user_id = c.user_id)";
    const std::string end = sql_text::date("c.end_date");
    return "INSERT INTO notifications (user_id, title, message, type, priority, link_to) "
           "SELECT c.user_id, '" + std::string(title) + "', "
           "CASE WHEN " + tenant + " IS NULL THEN '" + std::string(unknown_tenant_text) + "' || " +
           end + " || '.' ELSE 'Le contrat de ' || " + tenant + " || coalesce(' (' || " + property +
           " || ')', '') || '" + std::string(known_tenant_text) + "' || " + end +
           " || '.' END, 'contract', '" + std::string(priority) + "', 'contracts' "
           "FROM contracts AS c WHERE " + std::string(which) + " AND " +
           alerts_on("contract_alerts", "c.user_id") + " ORDER BY c.end_date, c.rowid";
}

std::string mark_contracts(std::string_view which, std::string_view status) {
    return "UPDATE contracts AS c SET status = '" + std::string(status) + "' WHERE " +
           std::string(which);
}

// An expiring_soon contract whose end date moved more than 30 days past today goes back to active;
// exactly 30 days stays expiring_soon, matching the BETWEEN upper bound.
constexpr std::string_view renew_contracts =
    "UPDATE contracts SET status = 'active' "
    "WHERE status = 'expiring_soon' AND date(end_date) > date(?1, '+30 days')";

// Binds today to ?1 and steps once, which is enough for an INSERT or UPDATE; returns the rows
// changed by that statement.
int run(db::Database& db, std::string_view sql, std::string_view today) {
    db::Statement statement = db.prepare(sql);
    statement.bind(1, today);
    statement.step();
    return static_cast<int>(db.changes());
}

}  // namespace

// Ended contracts are marked before expiring ones, so a contract past its end counts only as
// expired, and renewals come last. An exception skips commit, so the transaction undoes every
// step.
CheckResults run_scheduled_checks(db::Database& db, std::string_view today) {
    db::Transaction transaction(db);
    CheckResults results;

    run(db, overdue_notifications(), today);
    results.overdue_payments = run(db, mark_overdue, today);

    run(db, contract_notifications(ended_contracts, "Contrat expiré", " a pris fin le ",
                                   "Un contrat a pris fin le ", "high"),
        today);
    results.expired_contracts = run(db, mark_contracts(ended_contracts, "expired"), today);

    run(db, contract_notifications(expiring_contracts, "Contrat bientôt expiré",
                                   " se termine le ", "Un contrat se termine le ", "high"),
        today);
    results.expiring_contracts = run(db, mark_contracts(expiring_contracts, "expiring_soon"), today);

    results.renewed_contracts = run(db, renew_contracts, today);
    transaction.commit();
    return results;
}

}  // namespace domivel::dataservice::rules
