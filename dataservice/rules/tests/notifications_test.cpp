/*
 * Tests the notification rows the database writes by itself when bookings, room payments, rents
 * and team invitations change, and how owner preferences silence them. Helpers insert rows through
 * SQL and read every notification back in rowid order, with NULL text shown as empty. Each test
 * can then compare the full list written.
 */
#include "rules_fixture.hpp"

namespace domivel::dataservice::rules::testing {
namespace {

struct Notification {
    std::string user_id, title, message, type, priority, link_to;
    bool operator==(const Notification&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Notification& n) {
    return out << n.user_id << " | " << n.title << " | " << n.message << " | " << n.type << " | "
               << n.priority << " | " << n.link_to;
}

// Matches char(8239) in sql_text::money, so 150000 is expected as 150, this character, then 000
// FCFA.
const std::string nnbsp = "\u202F";  // French digit grouping

class NotificationsTest : public RulesTest {
protected:
    std::vector<Notification> notifications() {
        std::vector<Notification> out;
        db::Statement rows = db.prepare(
            "SELECT user_id, title, coalesce(message, ''), type, coalesce(priority, ''), "
            "coalesce(link_to, '') FROM notifications ORDER BY rowid");
        while (rows.step()) {
            Notification n;
            n.user_id = rows.column_text(0);
            n.title = rows.column_text(1);
            n.message = rows.column_text(2);
            n.type = rows.column_text(3);
            n.priority = rows.column_text(4);
            n.link_to = rows.column_text(5);
            out.push_back(std::move(n));
        }
        return out;
    }

    // Each tenant gets its own property with the same owner.
    std::string tenant(const std::string& owner, const std::string& name) {
        const std::string property = insert(
            "INSERT INTO properties (user_id, name, address) VALUES (?1, 'Résidence', 'Thiès') RETURNING id",
            {owner});
        return insert("INSERT INTO tenants (user_id, name, property_id) VALUES (?1, ?2, ?3) RETURNING id",
                      {owner, name, property});
    }

    // Each rent is 150000 due 2026-03-05, shown in messages as 150 000 FCFA and 05/03/2026.
    std::string rent(const std::string& owner, const std::string& tenant_id, const std::string& status) {
        return insert("INSERT INTO payments (user_id, tenant_id, amount, due_date, status) "
                      "VALUES (?1, ?2, 150000, '2026-03-05', ?3) RETURNING id",
                      {owner, tenant_id, status});
    }
};

// A payment of 1234567 is grouped as 1 234 567 with narrow spaces, after the booking notice.
TEST_F(NotificationsTest, ABookingAndItsPaymentsAreAnnounced) {
    const std::string booking = book("2025-03-01", "2025-03-04", "15000");
    pay(booking, "1234567");
    EXPECT_EQ(notifications(),
              (std::vector<Notification>{
                  {alice, "Nouvelle réservation",
                   "Réservation de Awa Ndiaye, chambre 101, du 01/03/2025 au 04/03/2025.", "booking",
                   "normal", "room-bookings"},
                  {alice, "Paiement reçu",
                   "Paiement de 1" + nnbsp + "234" + nnbsp + "567 FCFA reçu pour la réservation de Awa Ndiaye.",
                   "payment", "normal", "room-bookings"},
              }));
}

// A rent inserted as paid is announced, but an edit that keeps it pending is not. paid_late
// already counts as paid, so the later move to paid adds nothing.
TEST_F(NotificationsTest, RentIsAnnouncedWhenItBecomesPaidOnly) {
    const std::string moussa = tenant(alice, "Moussa");
    rent(alice, moussa, "paid");
    const std::string pending = rent(alice, moussa, "pending");
    exec("UPDATE payments SET method = 'Wave' WHERE id = ?1", {pending});
    EXPECT_EQ(notifications().size(), 1u);
    exec("UPDATE payments SET status = 'paid_late' WHERE id = ?1", {pending});
    exec("UPDATE payments SET status = 'paid' WHERE id = ?1", {pending});  // still paid: no news
    const auto all = notifications();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], (Notification{alice, "Loyer payé",
                                    "Moussa a payé son loyer de 150" + nnbsp +
                                        "000 FCFA (échéance du 05/03/2026).",
                                    "payment", "normal", "payments"}));
}

// The tenant belongs to another owner, so the notice to the paying owner uses the nameless
// sentence.
TEST_F(NotificationsTest, AnotherAccountsTenantNameNeverAppears) {
    const std::string bobs_tenant = tenant(bob, "Secret de Bob");
    rent(alice, bobs_tenant, "paid");
    const auto all = notifications();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].user_id, alice);
    EXPECT_EQ(all[0].message, "Un loyer de 150" + nnbsp + "000 FCFA (échéance du 05/03/2026) a été payé.");
}

// Only the member without an active status is invited: one notice and one queued mail, with the
// owner's name as inviter.
TEST_F(NotificationsTest, AnInvitationIsAnnouncedAndQueuedForMail) {
    exec("INSERT INTO team_members (owner_id, full_name, email, role, invitation_token) "
         "VALUES (?1, 'Fatou Sow', 'fatou@example.sn', 'receptionist', 'tok')", {alice});
    exec("INSERT INTO team_members (owner_id, full_name, email, status) "
         "VALUES (?1, 'Déjà là', 'la@example.sn', 'active')", {alice});
    EXPECT_EQ(notifications(),
              (std::vector<Notification>{{alice, "Invitation envoyée",
                                          "Une invitation a été envoyée à Fatou Sow (fatou@example.sn).",
                                          "info", "normal", "team"}}));
    EXPECT_EQ(value("SELECT recipient || ' ' || details FROM rule_mail_queue"),
              "fatou@example.sn {\"member_name\":\"Fatou Sow\",\"role\":\"receptionist\","
              "\"token\":\"tok\",\"inviter\":\"Alice\"}");
}

// With payment_alerts false, the room payment and rent notices are dropped and only the booking
// notice stays. Once the settings are unreadable, the next payment is announced again.
TEST_F(NotificationsTest, AlertPreferencesTurnKindsOff) {
    exec("UPDATE profiles SET notification_settings = "
         "'{\"payment_alerts\":false,\"booking_alerts\":true}' WHERE id = ?1", {alice});
    const std::string booking = book("2025-03-01", "2025-03-02", "15000");
    pay(booking, "100");
    rent(alice, tenant(alice, "Moussa"), "paid");
    const auto all = notifications();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, "booking");
    // A damaged preference object is read as "everything on".
    exec("UPDATE profiles SET notification_settings = 'not json' WHERE id = ?1", {alice});
    pay(booking, "100");
    EXPECT_EQ(notifications().size(), 2u);
}

}  // namespace
}  // namespace domivel::dataservice::rules::testing
