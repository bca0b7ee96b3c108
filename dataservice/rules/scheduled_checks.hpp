// The periodic checks of the service: pending rent past its due date becomes overdue, active
// contracts ending within 30 days become expiring_soon, ended ones expired; each change comes
// with one notification to the owner. A row is notified only when its status changes, so a
// second run (or a restart) on the same day changes and notifies nothing.
#pragma once

#include "db/database.hpp"

#include <string_view>

namespace domivel::dataservice::rules {

struct CheckResults {
    int overdue_payments = 0;
    int expiring_contracts = 0;
    int expired_contracts = 0;
    int renewed_contracts = 0;  // expiring_soon again active after their end date moved out

    bool operator==(const CheckResults&) const = default;
};

// Runs every check for the calendar day `today` (YYYY-MM-DD) in one transaction.
CheckResults run_scheduled_checks(db::Database& db, std::string_view today);

}  // namespace domivel::dataservice::rules
