// grant_subscription: the super administrator gives an account a plan until a given day.
#pragma once

#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "db/database.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace domivel::dataservice::functions {

// Sets the profile's plan and its end date (today + p_duration_days, the plan's own duration
// when null). Only a super_admin (or the service role) may; others get 42501.
HttpAnswer grant_subscription(const nlohmann::json& args, const Caller& caller, db::Database& db,
                              std::string_view today);

}  // namespace domivel::dataservice::functions
