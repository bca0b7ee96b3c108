// generate_room_receipt: the figures of a booking's receipt, under a number issued once per
// booking and counted per owner and year (REC-2026-000042).
#pragma once

#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "db/database.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace domivel::dataservice::functions {

// "REC-<year>-<sequence on six digits at least>".
std::string receipt_number(int year, std::int64_t sequence);

// A list of one RoomReceipt row for a booking the caller may read, else an empty list.
HttpAnswer generate_room_receipt(const nlohmann::json& args, const Caller& caller,
                                 db::Database& db, std::string_view today);

}  // namespace domivel::dataservice::functions
