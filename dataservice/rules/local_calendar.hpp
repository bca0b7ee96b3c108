// "Today" as the service sees it: the calendar day of the machine's local time zone, as the
// YYYY-MM-DD text that date columns hold. Injected where rules depend on it, so tests can
// pin the day.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace domivel::dataservice::rules {

using TodayFunction = std::function<std::string()>;

// The local calendar day of `when`.
std::string local_date(std::chrono::system_clock::time_point when);

// The local calendar day now.
std::string local_today();

}  // namespace domivel::dataservice::rules
