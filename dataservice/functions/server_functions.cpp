/*
 * Registers the six server functions with the REST engine under their rpc names.
 */
#include "functions/server_functions.hpp"

#include "functions/receipts.hpp"
#include "functions/subscriptions.hpp"
#include "functions/team.hpp"

namespace domivel::dataservice::functions {

void register_server_functions(rest::RestEngine& engine, rules::TodayFunction today) {
    using nlohmann::json;
    // The three dated functions call today() on each request rather than once here, so a
    // replacement clock, as in the tests, takes effect on the next call.
    engine.register_function("grant_subscription",
                             [today](const json& args, const Caller& caller, db::Database& db) {
                                 return grant_subscription(args, caller, db, today());
                             });
    engine.register_function("generate_room_receipt",
                             [today](const json& args, const Caller& caller, db::Database& db) {
                                 return generate_room_receipt(args, caller, db, today());
                             });
    // Functions that need no date are registered directly.
    engine.register_function("generate_invitation_token", generate_invitation_token);
    engine.register_function("get_recent_activities", get_recent_activities);
    engine.register_function("get_team_stats",
                             [today](const json& args, const Caller& caller, db::Database& db) {
                                 return get_team_stats(args, caller, db, today());
                             });
    engine.register_function("log_activity", log_activity);
}

}  // namespace domivel::dataservice::functions
