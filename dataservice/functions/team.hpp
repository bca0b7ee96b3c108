// The team page's functions: invitation tokens, the activity log and the team's figures.
// An account reads only its own log and figures; for another owner's id the answer is what
// row-level security would leave: nothing, or zeros.
#pragma once

#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "db/database.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace domivel::dataservice::functions {

// A random 32-byte token as unpadded base64url text.
HttpAnswer generate_invitation_token(const nlohmann::json& args, const Caller& caller,
                                     db::Database& db);

// The owner's latest entries, newest first, at most p_limit (50 by default).
HttpAnswer get_recent_activities(const nlohmann::json& args, const Caller& caller,
                                 db::Database& db);

// One row: total_members, active_members, pending_invitations, total_activities_today, where
// today is the local calendar day `today` (YYYY-MM-DD).
HttpAnswer get_team_stats(const nlohmann::json& args, const Caller& caller, db::Database& db,
                          std::string_view today);

// Files an entry under the signed-in caller; returns the entry's id.
HttpAnswer log_activity(const nlohmann::json& args, const Caller& caller, db::Database& db);

}  // namespace domivel::dataservice::functions
