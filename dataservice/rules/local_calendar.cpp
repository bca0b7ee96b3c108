/*
 * Formats an instant as the YYYY-MM-DD text of its calendar day in the machine's local time zone;
 * local_today applies it to the current instant.
 */
#include "rules/local_calendar.hpp"

#include <cstdio>
#include <ctime>

namespace domivel::dataservice::rules {

std::string local_date(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];  // room for any int the compiler can imagine
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

std::string local_today() { return local_date(std::chrono::system_clock::now()); }

}  // namespace domivel::dataservice::rules
