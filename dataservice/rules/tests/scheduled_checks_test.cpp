/*
 * Exercises run_scheduled_checks against the rules fixture with a fixed "today": pending rents
 * past due turn overdue, and contracts move between active, expiring_soon and expired according to
 * their end date. Each change writes one notification to the row's owner. Each test inserts rows
 * through the helpers, runs the checks, and compares the returned CheckResults counts, row
 * statuses and notifications. A second run on the same date is expected to change nothing. The
 * constructor adds a plain property and tenant for Alice, and the payment and contract helpers tie
 * every row to them.
 */
#include "rules/scheduled_checks.hpp"

#include "rules_fixture.hpp"

namespace domivel::dataservice::rules::testing {
namespace {

// Fixed date passed to every run, so the due-date and end-date comparisons are reproducible; the
// case tables below are written relative to it.
constexpr const char* today = "2026-03-10";

class ScheduledChecksTest : public RulesTest {
protected:
    ScheduledChecksTest() {
        property = insert("INSERT INTO properties (user_id, name, address) "
                          "VALUES (?1, 'Résidence Awa', 'Dakar') RETURNING id", {alice});
        tenant = insert("INSERT INTO tenants (user_id, name, property_id) "
                        "VALUES (?1, 'Moussa', ?2) RETURNING id", {alice, property});
    }

    std::string payment(const std::string& due, const std::string& status) {
        return insert("INSERT INTO payments (user_id, tenant_id, property_id, amount, due_date, status) "
                      "VALUES (?1, ?2, ?3, 150000, ?4, ?5) RETURNING id",
                      {alice, tenant, property, due, status});
    }

    std::string contract(const std::string& end, const std::string& status) {
        return insert("INSERT INTO contracts (user_id, tenant_id, property_id, start_date, end_date, "
                      "rent_amount, status) VALUES (?1, ?2, ?3, '2025-01-01', ?4, 150000, ?5) RETURNING id",
                      {alice, tenant, property, end, status});
    }

    std::string status_of(const std::string& table, const std::string& id) {
        return value("SELECT status FROM " + table + " WHERE id = ?1", {id});
    }

    std::int64_t notifications(const std::string& title) {
        return count("SELECT count(*) FROM notifications WHERE title = ?1", {title});
    }

    std::string property;
    std::string tenant;
};

TEST_F(ScheduledChecksTest, PendingRentPastItsDueDateBecomesOverdueOnce) {
    struct Case {
        const char* due;
        const char* status;
        const char* after;
    };
    // Only pending rows strictly before today change: 2026-03-09 and 2025-12-01 turn overdue, a
    // rent due on the 10th stays pending, and paid rows keep their status whatever their date.
    const Case cases[] = {
        {"2026-03-09", "pending", "overdue"},  // yesterday
        {"2025-12-01", "pending", "overdue"},
        {"2026-03-10", "pending", "pending"},  // due today is not late yet
        {"2026-03-01", "paid", "paid"},
        {"2026-03-01", "paid_late", "paid_late"},
    };
    std::vector<std::string> ids;
    for (const Case& c : cases) ids.push_back(payment(c.due, c.status));

    EXPECT_EQ(run_scheduled_checks(db, today).overdue_payments, 2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(status_of("payments", ids[i]), cases[i].after) << cases[i].due;
    }
    EXPECT_EQ(notifications("Paiement en retard"), 2);
    // The test expects the 2025-12-01 rent to be notified first, although it was inserted second.
    // The amount is written with a narrow no-break space as thousands separator, and the date is
    // written day first.
    EXPECT_EQ(value("SELECT message || ' ' || type || ' ' || priority || ' ' || link_to || ' ' || user_id "
                    "FROM notifications WHERE title = 'Paiement en retard' ORDER BY rowid LIMIT 1"),
              "Le loyer de 150\u202F000 FCFA dû le 01/12/2025 par Moussa est en retard. "
              "payment urgent payments " + alice);

    // A second run on the same date finds nothing left to change, so every count is zero and no
    // notification is added.
    EXPECT_EQ(run_scheduled_checks(db, today), CheckResults{});
    EXPECT_EQ(notifications("Paiement en retard"), 2);
}

TEST_F(ScheduledChecksTest, ContractsAreMarkedByTheirEndDate) {
    struct Case {
        const char* end;
        const char* status;
        const char* after;
    };
    // The expiring window runs from today to today plus 30 days inclusive. 2026-03-10 plus 30 is
    // 2026-04-09, so that end date enters the window and 2026-04-10 does not. An expiring_soon
    // contract whose end has moved outside the window goes back to active.
    const Case cases[] = {
        {"2026-03-09", "active", "expired"},
        {"2026-03-01", "expiring_soon", "expired"},
        {"2026-03-10", "active", "expiring_soon"},  // ends today
        {"2026-04-09", "active", "expiring_soon"},  // in 30 days
        {"2026-04-10", "active", "active"},         // in 31 days
        {"2026-06-30", "expiring_soon", "active"},  // extended since
        {"2026-01-01", "terminated", "terminated"},
        {"2026-03-20", "expired", "expired"},
    };
    std::vector<std::string> ids;
    for (const Case& c : cases) ids.push_back(contract(c.end, c.status));

    const CheckResults first = run_scheduled_checks(db, today);
    // Read against the later runs, the counts are: no overdue rents, two contracts newly expiring,
    // two expired and one returned to active. The 2026-04-11 run shows that the third count is the
    // expired one: there, both expiring contracts end and none enters the window.
    EXPECT_EQ(first, (CheckResults{0, 2, 2, 1}));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(status_of("contracts", ids[i]), cases[i].after) << cases[i].end << " " << cases[i].status;
    }
    EXPECT_EQ(notifications("Contrat expiré"), 2);
    EXPECT_EQ(notifications("Contrat bientôt expiré"), 2);
    EXPECT_EQ(value("SELECT message FROM notifications WHERE title = 'Contrat bientôt expiré' "
                    "ORDER BY rowid LIMIT 1"),
              "Le contrat de Moussa (Résidence Awa) se termine le 10/03/2026.");

    EXPECT_EQ(run_scheduled_checks(db, today), CheckResults{});
    // Four notifications after two runs: the two expired and the two expiring contracts; the
    // contract that returned to active gets none.
    EXPECT_EQ(count("SELECT count(*) FROM notifications"), 4);

    // The next day the one that ended on the 10th has expired and the one ending on 10 April
    // enters the window; a month later both expiring ones have ended.
    EXPECT_EQ(run_scheduled_checks(db, "2026-03-11"), (CheckResults{0, 1, 1, 0}));
    EXPECT_EQ(run_scheduled_checks(db, "2026-04-11"), (CheckResults{0, 0, 2, 0}));
}

TEST_F(ScheduledChecksTest, EachAccountHearsOnlyOfItsOwnRows) {
    const std::string bob_property = insert(
        "INSERT INTO properties (user_id, name, address) VALUES (?1, 'Villa', 'Saly') RETURNING id", {bob});
    const std::string bob_tenant = insert(
        "INSERT INTO tenants (user_id, name, property_id) VALUES (?1, 'Ibrahima', ?2) RETURNING id",
        {bob, bob_property});
    // Bob's payment is inserted without a status or property, and the test still expects it to be
    // flagged. So one run takes every owner's rows and addresses each notification to that row's
    // user_id.
    exec("INSERT INTO payments (user_id, tenant_id, amount, due_date) VALUES (?1, ?2, 1000, '2026-01-01')",
         {bob, bob_tenant});
    payment("2026-01-01", "pending");
    run_scheduled_checks(db, today);
    EXPECT_EQ(count("SELECT count(*) FROM notifications WHERE user_id = ?1 AND message LIKE '%Ibrahima%'", {bob}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM notifications WHERE user_id = ?1 AND message LIKE '%Moussa%'", {alice}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM notifications"), 2);
}

TEST_F(ScheduledChecksTest, ContractAlertsOffStillMarksTheContract) {
    // Turning contract_alerts off in Alice's notification_settings suppresses the contract
    // notification but not the status change to expired.
    exec("UPDATE profiles SET notification_settings = '{\"contract_alerts\":false}' WHERE id = ?1", {alice});
    const std::string id = contract("2026-03-01", "active");
    run_scheduled_checks(db, today);
    EXPECT_EQ(status_of("contracts", id), "expired");
    EXPECT_EQ(count("SELECT count(*) FROM notifications"), 0);
}

}  // namespace
}  // namespace domivel::dataservice::rules::testing
