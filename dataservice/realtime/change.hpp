// One committed change of a row, as the change journal recorded it.
#pragma once

#include <cstdint>
#include <string>

namespace domivel::dataservice::realtime {

struct Change {
    std::int64_t seq = 0;        // journal order = commit order
    std::string table;
    std::string type;            // "INSERT", "UPDATE" or "DELETE"
    std::string record;          // JSON object of the new row; empty for DELETE
    std::string old_record;      // JSON object of the old row; empty for INSERT
    std::string commit_timestamp;  // UTC, "YYYY-MM-DDTHH:MM:SS.mmmZ"
};

}  // namespace domivel::dataservice::realtime
