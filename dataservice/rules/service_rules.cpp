/*
 * Reruns the scheduled checks every interval on a background thread, then flushes the mail queue
 * through the shared database. Failures of either step are written to stderr rather than thrown.
 * start runs one round synchronously first; stop, which the destructor also calls, wakes the wait
 * and joins the thread.
 */
#include "rules/service_rules.hpp"

#include "rules/scheduled_checks.hpp"

#include <iostream>

namespace domivel::dataservice::rules {

ServiceRules::ServiceRules(SharedDatabase& database, std::filesystem::path outbox_folder,
                           std::chrono::seconds interval, TodayFunction today)
    : database_(database),
      mail_(auth::Outbox(std::move(outbox_folder))),
      interval_(interval),
      today_(std::move(today)) {}

ServiceRules::~ServiceRules() { stop(); }

void ServiceRules::start() {
    // A second start while the thread exists does nothing.
    if (thread_.joinable()) return;
    run_checks();
    after_write();
    thread_ = std::jthread([this](std::stop_token stopping) {
        std::unique_lock lock(timer_mutex_);
        while (!stopping.stop_requested()) {
            // Wakes early only when a stop is requested.
            timer_.wait_for(lock, stopping, interval_, [] { return false; });
            if (stopping.stop_requested()) break;
            // The timer mutex is released during a round and taken again before the next wait.
            lock.unlock();
            run_checks();
            after_write();
            lock.lock();
        }
    });
}

void ServiceRules::after_write() {
    try {
        database_.use([&](db::Database& db) {
            return mail_.deliver_pending(db, std::chrono::system_clock::now());
        });
    } catch (const std::exception& error) {
        std::cerr << "domivel-dataservice: cannot send queued e-mails: " << error.what() << std::endl;
    }
}

void ServiceRules::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
}

void ServiceRules::run_checks() {
    try {
        // today_ is called before the database is taken; an exception from it or from the checks
        // is logged, and the next round tries again.
        const std::string today = today_();
        database_.use([&](db::Database& db) { return run_scheduled_checks(db, today); });
    } catch (const std::exception& error) {
        std::cerr << "domivel-dataservice: scheduled checks failed: " << error.what() << std::endl;
    }
}

}  // namespace domivel::dataservice::rules
