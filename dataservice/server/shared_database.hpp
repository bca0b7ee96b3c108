// The service's one SQLite connection, used by one request at a time. Handlers do their slow
// work (password hashing) before taking it.
#pragma once

#include "db/database.hpp"

#include <mutex>
#include <utility>

namespace domivel::dataservice {

class SharedDatabase {
public:
    explicit SharedDatabase(db::Database database) : database_(std::move(database)) {}
    SharedDatabase(const SharedDatabase&) = delete;
    SharedDatabase& operator=(const SharedDatabase&) = delete;

    // Runs `work(db::Database&)` while holding the connection and returns its result.
    template <class Work>
    decltype(auto) use(Work&& work) {
        std::lock_guard lock(mutex_);
        return std::forward<Work>(work)(database_);
    }

private:
    std::mutex mutex_;
    db::Database database_;
};

}  // namespace domivel::dataservice
