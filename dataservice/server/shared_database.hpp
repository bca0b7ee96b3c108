// The service's one SQLite connection, used by one request at a time. Handlers do their slow
// work (password hashing) before taking it.
#pragma once

#include "db/database.hpp"

#include <functional>
#include <mutex>
#include <utility>

namespace domivel::dataservice {

class SharedDatabase {
public:
    explicit SharedDatabase(db::Database database) : database_(std::move(database)) {}
    SharedDatabase(const SharedDatabase&) = delete;
    SharedDatabase& operator=(const SharedDatabase&) = delete;

    // Runs `work(db::Database&)` while holding the connection and returns its result. The
    // after-use hook runs next, still holding it, also when the work threw.
    template <class Work>
    decltype(auto) use(Work&& work) {
        std::lock_guard lock(mutex_);
        const AfterUse after{after_use_, database_};
        return std::forward<Work>(work)(database_);
    }

    // Called after each use with the connection, e.g. to pass on what the use committed in
    // commit order (the realtime change feed). Must not throw. Set it before the service runs,
    // or clear it (empty) before what it calls goes away.
    void set_after_use(std::function<void(db::Database&)> hook) {
        std::lock_guard lock(mutex_);
        after_use_ = std::move(hook);
    }

private:
    struct AfterUse {
        const std::function<void(db::Database&)>& hook;
        db::Database& database;
        ~AfterUse() {
            if (hook) hook(database);
        }
    };

    std::mutex mutex_;
    db::Database database_;
    std::function<void(db::Database&)> after_use_;
};

}  // namespace domivel::dataservice
