/*
 * Implements the team page's server functions. Each first checks the argument names and then the
 * caller. The readers use may_read_owner, so a caller asking for another owner's rows gets an
 * empty list or zeros rather than an error. log_activity files every entry under the caller's own
 * id. Activity limits default to 50 and are capped at 1000.
 */
#include "functions/team.hpp"

#include "auth/crypto.hpp"
#include "functions/arguments.hpp"
#include "rest/rest_engine.hpp"
#include "rest/rest_error.hpp"

#include <algorithm>

namespace domivel::dataservice::functions {
namespace {

constexpr std::int64_t default_activity_limit = 50;
constexpr std::int64_t largest_activity_limit = 1000;

// The owner whose rows the caller asks for, when the caller may read them.
bool may_read_owner(const Caller& caller, const std::optional<std::string>& owner_id) {
    // A null or absent owner id is never readable; the service role may read any owner.
    return owner_id && (caller.is_service() || caller.user_id == *owner_id);
}

}  // namespace

HttpAnswer generate_invitation_token(const nlohmann::json& args, const Caller& caller,
                                     db::Database&) {
    check_arguments({"generate_invitation_token", {}, {}}, args);
    require_signed_in(caller, "generate_invitation_token");
    // The database is not used; any signed-in caller gets a fresh token.
    return rest::rpc_json(auth::random_token(32));
}

HttpAnswer get_recent_activities(const nlohmann::json& args, const Caller& caller,
                                 db::Database& db) {
    check_arguments({"get_recent_activities", {"p_owner_id"}, {"p_limit"}}, args);
    require_signed_in(caller, "get_recent_activities");
    const auto owner_id = uuid_argument(args, "p_owner_id");
    const std::int64_t limit = integer_argument(args, "p_limit").value_or(default_activity_limit);
    // A negative limit is refused before access is checked, so it fails even when asking for
    // another owner's log.
    if (limit < 0) throw rest::RestError(400, "2201W", "LIMIT must not be negative");
    // Another owner's log answers an empty list, not an error.
    if (!may_read_owner(caller, owner_id)) return rest::rpc_json(nlohmann::json::array());

    // Ties on created_at fall back to rowid, so entries made in the same millisecond still come
    // newest first; json(entry) embeds each object instead of its text.
    db::Statement entries = db.prepare(
        "SELECT coalesce(json_group_array(json(entry)), '[]') FROM ("
        "SELECT json_object('id', id, 'action_type', action_type, 'description', description, "
        "'performed_by', performed_by, 'created_at', created_at, 'entity_type', entity_type, "
        "'entity_id', entity_id, 'entity_name', entity_name) AS entry "
        "FROM activity_logs WHERE owner_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT ?2)");
    entries.bind(1, *owner_id);
    // Limits above 1000 are cut to 1000; a limit of 0 yields an empty list.
    entries.bind(2, std::min(limit, largest_activity_limit));
    entries.step();
    return rest::rpc_json(nlohmann::json::parse(entries.column_text(0)));
}

HttpAnswer get_team_stats(const nlohmann::json& args, const Caller& caller, db::Database& db,
                          std::string_view today) {
    check_arguments({"get_team_stats", {"p_owner_id"}, {}}, args);
    require_signed_in(caller, "get_team_stats");
    const auto owner_id = uuid_argument(args, "p_owner_id");
    // ?1 is bound to the owner or to NULL; with NULL, owner_id = ?1 matches no row, so every count
    // is zero. An activity counts when its created_at, turned to local time, falls on today.
    db::Statement stats = db.prepare(
        "SELECT "
        "(SELECT count(*) FROM team_members WHERE owner_id = ?1), "
        "(SELECT count(*) FROM team_members WHERE owner_id = ?1 AND status = 'active'), "
        "(SELECT count(*) FROM team_members WHERE owner_id = ?1 AND status = 'pending'), "
        "(SELECT count(*) FROM activity_logs WHERE owner_id = ?1 "
        " AND date(created_at, 'localtime') = ?2)");
    // Someone else's team counts as empty, as row-level security would leave it.
    if (may_read_owner(caller, owner_id)) stats.bind(1, *owner_id);
    else stats.bind(1, nullptr);
    stats.bind(2, today);
    stats.step();
    return rest::rpc_json(nlohmann::json::array({{
        {"total_members", stats.column_int64(0)},
        {"active_members", stats.column_int64(1)},
        {"pending_invitations", stats.column_int64(2)},
        {"total_activities_today", stats.column_int64(3)},
    }}));
}

HttpAnswer log_activity(const nlohmann::json& args, const Caller& caller, db::Database& db) {
    check_arguments({"log_activity",
                     {"p_performed_by", "p_action_type", "p_description"},
                     {"p_entity_type", "p_entity_id", "p_entity_name"}},
                    args);
    // Anonymous callers get 401; the service role, which has no user id, gets 403.
    if (caller.is_anon() || caller.user_id.empty()) {
        // The entry is filed under the signed-in account; the service role has none.
        throw rest::RestError(caller.is_anon() ? 401 : 403, "42501",
                              "permission denied for function log_activity");
    }
    const auto action_type = text_argument(args, "p_action_type");
    // An empty action_type is refused like a null one.
    if (!action_type || action_type->empty()) {
        throw rest::RestError(400, "23502",
                              "null value in column \"action_type\" of relation \"activity_logs\" "
                              "violates not-null constraint");
    }
    db::Statement insert = db.prepare(
        "INSERT INTO activity_logs (owner_id, performed_by, action_type, description, "
        "entity_type, entity_id, entity_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id");
    // The owner is always the caller's id; no argument can set it.
    insert.bind(1, caller.user_id);
    const auto bind_text = [&](int index, const char* name) {
        // Absent or null arguments are stored as NULL; numbers and booleans are stored as their
        // text.
        const auto value = text_argument(args, name);
        if (value) insert.bind(index, *value);
        else insert.bind(index, nullptr);
    };
    bind_text(2, "p_performed_by");
    insert.bind(3, *action_type);
    bind_text(4, "p_description");
    bind_text(5, "p_entity_type");
    bind_text(6, "p_entity_id");
    bind_text(7, "p_entity_name");
    insert.step();
    const std::string id(insert.column_text(0));
    // The new entry's id is returned as a JSON string.
    return rest::rpc_json(id);
}

}  // namespace domivel::dataservice::functions
