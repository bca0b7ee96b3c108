/*
 * Tests the figures the database keeps on room_bookings by itself: the total from nights times the
 * nightly price, the sum of linked room payments, and the status derived from both. Each case
 * writes through plain SQL on the RulesTest fixture and reads the three columns back as text, so
 * every insert, update or delete is checked as a client would see it.
 */
#include "rules_fixture.hpp"

namespace domivel::dataservice::rules::testing {
namespace {

struct Figures {
    std::string total;
    std::string paid;
    std::string status;
    bool operator==(const Figures&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << "{" << f.total << ", " << f.paid << ", " << f.status << "}";
}

class BookingFiguresTest : public RulesTest {
protected:
    // Each column is read back as text, which is why expected figures are strings such as
    // "25000.5".
    Figures figures(const std::string& booking) {
        return {value("SELECT total_amount FROM room_bookings WHERE id = ?1", {booking}),
                value("SELECT amount_paid FROM room_bookings WHERE id = ?1", {booking}),
                value("SELECT payment_status FROM room_bookings WHERE id = ?1", {booking})};
    }
};

TEST_F(BookingFiguresTest, NightsFollowTheBookingFormPreview) {
    struct Case {
        const char* check_in;
        const char* check_out;
        const char* price;
        const char* total;
    };
    // 2025-03-01 to 2025-03-04 is three nights, so 3 × 15000 = 45000. A departure on or before
    // arrival gives 0, and leap-year 2024 makes 02-28 to 03-01 two nights. A NULL price falls back
    // to the room's price, so 40000 for two nights means the fixture room costs 20000 a night.
    for (const Case& c : {Case{"2025-03-01", "2025-03-04", "15000", "45000"},
                          Case{"2025-03-01", "2025-03-01", "15000", "0"},      // same day
                          Case{"2025-03-04", "2025-03-01", "15000", "0"},      // departure first
                          Case{"2024-02-28", "2024-03-01", "10000", "20000"},  // leap day
                          Case{"2025-03-01", "2025-03-03", "12500.25", "25000.5"},
                          Case{"2025-03-01", "2025-03-03", "NULL", "40000"}}) {  // the room's price
        SCOPED_TRACE(std::string(c.check_in) + " → " + c.check_out + " at " + c.price);
        const std::string booking = book(c.check_in, c.check_out, c.price);
        EXPECT_EQ(figures(booking), (Figures{c.total, "0", "pending"}));
    }
}

// 15000 of 45000 is partial and 45000 is paid; lowering a payment or deleting both brings it back
// to partial, then pending.
TEST_F(BookingFiguresTest, PaymentsMoveTheStatusBothWays) {
    const std::string booking = book("2025-03-01", "2025-03-04", "15000");
    const std::string first = pay(booking, "15000");
    EXPECT_EQ(figures(booking), (Figures{"45000", "15000", "partial"}));
    const std::string second = pay(booking, "30000");
    EXPECT_EQ(figures(booking), (Figures{"45000", "45000", "paid"}));

    exec("UPDATE room_payments SET amount = 10000 WHERE id = ?1", {second});
    EXPECT_EQ(figures(booking), (Figures{"45000", "25000", "partial"}));
    exec("DELETE FROM room_payments WHERE id = ?1", {first});
    exec("DELETE FROM room_payments WHERE id = ?1", {second});
    EXPECT_EQ(figures(booking), (Figures{"45000", "0", "pending"}));
}

// Changing booking_id recomputes both the old booking and the new one.
TEST_F(BookingFiguresTest, APaymentMovedToAnotherBookingCountsThereOnly) {
    const std::string from = book("2025-03-01", "2025-03-02", "20000");
    const std::string to = book("2025-04-01", "2025-04-02", "20000");
    const std::string payment = pay(from, "20000");
    exec("UPDATE room_payments SET booking_id = ?1 WHERE id = ?2", {to, payment});
    EXPECT_EQ(figures(from), (Figures{"20000", "0", "pending"}));
    EXPECT_EQ(figures(to), (Figures{"20000", "20000", "paid"}));
}

// Check-out on 03-05 makes four nights, 60000, so 45000 paid is partial. At 10000 a night the
// total is 40000, and overpaying still counts as paid.
TEST_F(BookingFiguresTest, ChangesToDatesPriceOrTheFiguresThemselvesAreRecomputed) {
    const std::string booking = book("2025-03-01", "2025-03-04", "15000");
    pay(booking, "45000");
    exec("UPDATE room_bookings SET check_out_date = '2025-03-05' WHERE id = ?1", {booking});
    EXPECT_EQ(figures(booking), (Figures{"60000", "45000", "partial"}));
    exec("UPDATE room_bookings SET price_per_night = 10000 WHERE id = ?1", {booking});
    EXPECT_EQ(figures(booking), (Figures{"40000", "45000", "paid"}));
    // A client cannot write the service's figures.
    exec("UPDATE room_bookings SET total_amount = 1, amount_paid = 0, payment_status = 'refunded' "
         "WHERE id = ?1", {booking});
    EXPECT_EQ(figures(booking), (Figures{"40000", "45000", "paid"}));
}

// The status sent with the insert is replaced by reserved, but a later status update is kept.
TEST_F(BookingFiguresTest, ANewBookingStartsReservedWhateverItSends) {
    const std::string booking = insert(
        "INSERT INTO room_bookings (owner_id, property_id, room_id, guest_name, check_in_date, "
        "check_out_date, status) VALUES (?1, ?2, ?3, 'Awa', '2025-03-01', '2025-03-02', "
        "'checked_out') RETURNING id",
        {alice, hotel, room});
    EXPECT_EQ(value("SELECT status FROM room_bookings WHERE id = ?1", {booking}), "reserved");
    exec("UPDATE room_bookings SET status = 'checked_in' WHERE id = ?1", {booking});
    EXPECT_EQ(value("SELECT status FROM room_bookings WHERE id = ?1", {booking}), "checked_in");
}

// pay is given only a booking and an amount, yet the payment row ends up with that booking's room
// and hotel.
TEST_F(BookingFiguresTest, APaymentTakesItsRoomAndHotelFromTheBooking) {
    const std::string booking = book("2025-03-01", "2025-03-02", "20000");
    const std::string payment = pay(booking, "5000");
    EXPECT_EQ(value("SELECT room_id || '/' || property_id FROM room_payments WHERE id = ?1", {payment}),
              room + "/" + hotel);
}

// The booking's payments are deleted with it.
TEST_F(BookingFiguresTest, DeletingABookingTakesItsPaymentsAlong) {
    const std::string booking = book("2025-03-01", "2025-03-02", "20000");
    pay(booking, "5000");
    exec("DELETE FROM room_bookings WHERE id = ?1", {booking});
    EXPECT_EQ(count("SELECT count(*) FROM room_payments"), 0);
}

}  // namespace
}  // namespace domivel::dataservice::rules::testing
