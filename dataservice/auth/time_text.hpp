// Time as the auth endpoints write it: ISO 8601 UTC with microseconds ("…T10:00:00.123456Z").
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace domivel::dataservice::auth {

using TimePoint = std::chrono::system_clock::time_point;
// Injected so that expiry rules can be tested without waiting.
using Clock = std::function<TimePoint()>;

inline Clock system_clock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::string iso_timestamp(TimePoint when);
std::int64_t unix_seconds(TimePoint when);

}  // namespace domivel::dataservice::auth
