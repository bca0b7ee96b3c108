// The six server functions the page calls through /rest/v1/rpc/<name>, registered with the
// REST engine. Each sees the caller and keeps to the same access rules as table requests.
#pragma once

#include "rest/rest_engine.hpp"
#include "rules/local_calendar.hpp"

namespace domivel::dataservice::functions {

void register_server_functions(rest::RestEngine& engine,
                               rules::TodayFunction today = rules::local_today);

}  // namespace domivel::dataservice::functions
