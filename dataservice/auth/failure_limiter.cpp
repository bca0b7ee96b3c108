/*
 * Counts recent failures per key under one mutex, each key holding a deque of failure times in
 * order. Times older than the window are dropped on access. A key is blocked once it holds
 * max_failures_ recent ones, and clear forgets it at once.
 */
#include "auth/failure_limiter.hpp"

namespace domivel::dataservice::auth {

FailureLimiter::FailureLimiter(std::size_t max_failures, std::chrono::seconds window, std::size_t max_keys)
    : max_failures_(max_failures), window_(window), max_keys_(max_keys) {}

// Drops failures at or before now minus the window: with a 60 s window, a failure at t=100 is gone
// at now=160.
void FailureLimiter::forget_old(std::deque<TimePoint>& failures, TimePoint now) const {
    while (!failures.empty() && failures.front() <= now - window_) failures.pop_front();
}

void FailureLimiter::prune(TimePoint now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        forget_old(it->second, now);
        it = it->second.empty() ? failures_.erase(it) : std::next(it);
    }
}

// Ages out the key's old entries before counting, so a block lifts by itself once the window
// passes.
bool FailureLimiter::is_blocked(std::string_view key, TimePoint now) {
    std::lock_guard lock(mutex_);
    const auto it = failures_.find(std::string(key));
    if (it == failures_.end()) return false;
    forget_old(it->second, now);
    return it->second.size() >= max_failures_;
}

void FailureLimiter::record_failure(std::string_view key, TimePoint now) {
    std::lock_guard lock(mutex_);
    // When the map is full, it first drops every key whose failures have all expired. If it is
    // still full, a new key's failure is not recorded.
    if (failures_.size() >= max_keys_) prune(now);
    if (failures_.size() >= max_keys_ && !failures_.contains(std::string(key))) return;
    auto& failures = failures_[std::string(key)];
    forget_old(failures, now);
    // The deque is capped at max_failures_ entries, the most is_blocked ever needs to count.
    failures.push_back(now);
    while (failures.size() > max_failures_) failures.pop_front();
}

void FailureLimiter::clear(std::string_view key) {
    std::lock_guard lock(mutex_);
    failures_.erase(std::string(key));
}

}  // namespace domivel::dataservice::auth
