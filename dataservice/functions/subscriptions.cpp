/*
 * Implements grant_subscription. It first checks the argument names, that the caller is signed in
 * and that the caller is a super administrator. It then reads the plan, settles the duration and
 * sets the profile's plan and end date inside one transaction, committed only when a profile was
 * changed.
 */
#include "functions/subscriptions.hpp"

#include "functions/arguments.hpp"
#include "rest/rest_engine.hpp"
#include "rest/rest_error.hpp"

namespace domivel::dataservice::functions {
namespace {

constexpr std::int64_t longest_grant_days = 36600;  // a hundred years

// The service role counts as super administrator without a lookup; anyone else needs a users row
// with role 'super_admin'.
bool is_super_admin(db::Database& db, const Caller& caller) {
    if (caller.is_service()) return true;
    db::Statement role = db.prepare("SELECT 1 FROM users WHERE id = ?1 AND role = 'super_admin'");
    role.bind(1, caller.user_id);
    return role.step();
}

rest::RestError not_found(std::string message) {
    return rest::RestError(404, "P0002", std::move(message));
}

}  // namespace

HttpAnswer grant_subscription(const nlohmann::json& args, const Caller& caller, db::Database& db,
                              std::string_view today) {
    check_arguments({"grant_subscription", {"p_user_id", "p_plan_id", "p_duration_days"}, {}}, args);
    require_signed_in(caller, "grant_subscription");
    // The role check comes before the ids are parsed, so a non-admin gets 42501 even for malformed
    // arguments.
    if (!is_super_admin(db, caller)) {
        throw rest::RestError(403, "42501",
                              "Seul un super administrateur peut attribuer un abonnement.");
    }
    const auto user_id = uuid_argument(args, "p_user_id");
    const auto plan_id = uuid_argument(args, "p_plan_id");
    if (!plan_id) throw not_found("Formule d'abonnement introuvable.");
    if (!user_id) throw not_found("Profil introuvable.");

    db::Transaction transaction(db);
    std::int64_t plan_days = 0;
    {
        db::Statement plan = db.prepare("SELECT duration_days FROM subscription_plans WHERE id = ?1");
        plan.bind(1, *plan_id);
        if (!plan.step()) throw not_found("Formule d'abonnement introuvable.");
        plan_days = plan.column_int64(0);
    }
    // The plan must exist even when a duration is given; a null duration takes the plan's own.
    const std::int64_t days = integer_argument(args, "p_duration_days").value_or(plan_days);
    if (days < 1 || days > longest_grant_days) {
        throw rest::RestError(400, "22023",
                              "La durée de l'abonnement doit être comprise entre 1 et " +
                                  std::to_string(longest_grant_days) + " jours.");
    }
    db::Statement grant = db.prepare(
        "UPDATE profiles SET subscription_plan_id = ?1, "
        "subscription_end_date = date(?2, '+' || ?3 || ' days') WHERE id = ?4");
    grant.bind(1, *plan_id);
    grant.bind(2, today);
    grant.bind(3, days);
    grant.bind(4, *user_id);
    grant.step();
    // No changed row means no such profile; the throw leaves the transaction uncommitted.
    if (db.changes() == 0) throw not_found("Profil introuvable.");
    transaction.commit();
    return rest::rpc_void();
}

}  // namespace domivel::dataservice::functions
