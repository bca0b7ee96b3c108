// Counts failed sign-ins per key (the e-mail address) in a sliding window and says when a key
// has had too many. Thread-safe; memory stays bounded.
#pragma once

#include "auth/time_text.hpp"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace domivel::dataservice::auth {

class FailureLimiter {
public:
    FailureLimiter(std::size_t max_failures, std::chrono::seconds window, std::size_t max_keys = 10000);

    // True while `key` has max_failures or more failures inside the window ending at `now`.
    bool is_blocked(std::string_view key, TimePoint now);
    void record_failure(std::string_view key, TimePoint now);
    void clear(std::string_view key);

private:
    void forget_old(std::deque<TimePoint>& failures, TimePoint now) const;
    void prune(TimePoint now);

    std::size_t max_failures_;
    std::chrono::seconds window_;
    std::size_t max_keys_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<TimePoint>> failures_;
};

}  // namespace domivel::dataservice::auth
