// The rules that run outside a request: the scheduled checks (once at start, then every
// interval, on their own thread) and the sending of queued e-mails after each write.
#pragma once

#include "rules/invitation_mail.hpp"
#include "rules/local_calendar.hpp"
#include "server/shared_database.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace domivel::dataservice::rules {

class ServiceRules {
public:
    ServiceRules(SharedDatabase& database, std::filesystem::path outbox_folder,
                 std::chrono::seconds interval, TodayFunction today = local_today);
    ~ServiceRules();
    ServiceRules(const ServiceRules&) = delete;
    ServiceRules& operator=(const ServiceRules&) = delete;

    // Runs the checks and sends queued e-mails once, before returning, then starts the timer.
    void start();

    // Sends the e-mails that the write just committed has queued.
    void after_write();

    // Stops the timer and waits for a run in progress; idempotent.
    void stop();

private:
    void run_checks();

    SharedDatabase& database_;
    MailQueue mail_;
    std::chrono::seconds interval_;
    TodayFunction today_;
    std::mutex timer_mutex_;
    std::condition_variable_any timer_;
    std::jthread thread_;  // last: stopped before the members it uses go
};

}  // namespace domivel::dataservice::rules
