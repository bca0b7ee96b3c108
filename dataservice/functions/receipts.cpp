/*
 * Builds a booking's receipt for generate_room_receipt. Inside one transaction it checks that the
 * caller may read the booking, then finds or issues the booking's number in
 * function_room_receipts. It then reads the booking, its hotel, its room and its figures as one
 * JSON object labelled with the formatted number. A booking the caller cannot read yields an empty
 * list and gets no number.
 */
#include "functions/receipts.hpp"

#include "functions/arguments.hpp"
#include "rest/rest_engine.hpp"

#include <cstdio>
#include <optional>

namespace domivel::dataservice::functions {
namespace {

struct ReceiptKey {
    int year = 0;
    std::int64_t sequence = 0;
};

// The booking's owner when the caller may read the booking.
std::optional<std::string> readable_booking_owner(db::Database& db, const Caller& caller,
                                                  const std::string& booking_id) {
    // Binding ?2 to NULL lifts the owner filter for the service role; other callers see only
    // bookings they own.
    db::Statement booking = db.prepare(
        "SELECT owner_id FROM room_bookings WHERE id = ?1 AND (?2 IS NULL OR owner_id = ?2)");
    booking.bind(1, booking_id);
    if (caller.is_service()) booking.bind(2, nullptr);
    else booking.bind(2, caller.user_id);
    if (!booking.step()) return std::nullopt;
    return std::string(booking.column_text(0));
}

// The booking's number, issuing the owner's next one for `year` the first time.
ReceiptKey issue_number(db::Database& db, const std::string& booking_id,
                        const std::string& owner_id, int year) {
    {
        db::Statement issued = db.prepare(
            "SELECT year, sequence FROM function_room_receipts WHERE booking_id = ?1");
        issued.bind(1, booking_id);
        // A booking that already has a number keeps it on every later call; the enclosing block
        // ends this statement before the insert is prepared.
        if (issued.step()) {
            return {static_cast<int>(issued.column_int64(0)), issued.column_int64(1)};
        }
    }
    // The next number is one past the owner's highest for that year, or 1 when there is none. With
    // 1 and 2 issued in 2026 the next is 3, and the first in 2027 is 1.
    db::Statement next = db.prepare(
        "INSERT INTO function_room_receipts (booking_id, owner_id, year, sequence) "
        "SELECT ?1, ?2, ?3, coalesce(max(sequence), 0) + 1 FROM function_room_receipts "
        "WHERE owner_id = ?2 AND year = ?3 RETURNING sequence");
    next.bind(1, booking_id);
    next.bind(2, owner_id);
    next.bind(3, year);
    next.step();
    const ReceiptKey key{year, next.column_int64(0)};
    return key;
}

}  // namespace

std::string receipt_number(int year, std::int64_t sequence) {
    char text[48];
    // Prints the year on at least four digits and the sequence on at least six, never cut: (2027,
    // 1234567) gives "REC-2027-1234567".
    std::snprintf(text, sizeof text, "REC-%04d-%06lld", year, static_cast<long long>(sequence));
    return text;
}

HttpAnswer generate_room_receipt(const nlohmann::json& args, const Caller& caller,
                                 db::Database& db, std::string_view today) {
    check_arguments({"generate_room_receipt", {"p_booking_id"}, {}}, args);
    require_signed_in(caller, "generate_room_receipt");
    const auto booking_id = uuid_argument(args, "p_booking_id");
    // A null p_booking_id matches no booking, so the answer is an empty list.
    if (!booking_id) return rest::rpc_json(nlohmann::json::array());

    db::Transaction transaction(db);
    const auto owner = readable_booking_owner(db, caller, *booking_id);
    if (!owner) return rest::rpc_json(nlohmann::json::array());
    // The year comes from the first four characters of today, a YYYY-MM-DD day.
    const int year = std::stoi(std::string(today.substr(0, 4)));
    const ReceiptKey key = issue_number(db, *booking_id, *owner, year);

    db::Statement receipt = db.prepare(
        "SELECT json_object("
        "'receipt_number', ?2, "
        "'booking_date', date(b.created_at, 'localtime'), "
        "'guest_name', b.guest_name, "
        "'hotel_name', (SELECT p.name FROM properties AS p WHERE p.id = b.property_id AND p.user_id = b.owner_id), "
        "'room_number', (SELECT r.room_number FROM rooms AS r WHERE r.id = b.room_id AND r.owner_id = b.owner_id), "
        "'check_in', b.check_in_date, "
        "'check_out', b.check_out_date, "
        "'nights', f.nights, "
        "'price_per_night', f.price_per_night, "
        "'total_amount', f.total_amount, "
        "'amount_paid', f.amount_paid, "
        "'balance', f.total_amount - f.amount_paid, "
        "'payment_status', f.payment_status) "
        "FROM room_bookings AS b JOIN rule_booking_figures AS f ON f.booking_id = b.id "
        "WHERE b.id = ?1");
    receipt.bind(1, *booking_id);
    receipt.bind(2, receipt_number(key.year, key.sequence));
    nlohmann::json rows = nlohmann::json::array();
    // Without a row in rule_booking_figures the join yields nothing and the list stays empty,
    // although the number has already been issued and is committed below.
    if (receipt.step()) rows.push_back(nlohmann::json::parse(receipt.column_text(0)));
    // The statement is reset before the commit so it holds no pending step.
    receipt.reset();
    transaction.commit();
    return rest::rpc_json(rows);
}

}  // namespace domivel::dataservice::functions
