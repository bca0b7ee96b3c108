// What one channel asked for at join: its postgres_changes bindings, checked against the
// tables that publish changes, and the ids the server gives them.
#pragma once

#include "realtime/row_filter.hpp"
#include "schema/catalogue.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace domivel::dataservice::realtime {

enum class ChangeKind { insert, update, remove };

struct Binding {
    enum class Event { all, insert, update, remove };

    Event event = Event::all;
    std::string table;  // empty: every table that publishes changes
    std::optional<RowFilter> filter;
    std::int64_t id = 0;

    bool wants(ChangeKind kind) const noexcept;
};

struct ParsedBindings {
    std::vector<Binding> bindings;
    nlohmann::json reply;  // the bindings exactly as sent, each with its "id" added
};

// Reads config.postgres_changes (absent or null: none). Refuses, with a reason for the client,
// an unknown event, a schema other than "public", a table that publishes no changes, or a
// filter that is malformed or names an unknown column. `next_id` gives non-zero ids.
std::variant<ParsedBindings, std::string> parse_bindings(
    const nlohmann::json& postgres_changes, const schema::Catalogue& catalogue,
    std::span<const std::string> tables, const std::function<std::int64_t()>& next_id);

}  // namespace domivel::dataservice::realtime
