/*
 * Turns a channel's postgres_changes join config into Bindings, refusing the whole list at the
 * first bad entry with a message for the client. Each entry's event, schema, table and filter are
 * read as optional strings. They are then checked against the published table list and the
 * catalogue. Only after that does the entry get an id from next_id and get echoed back with it.
 * Binding::wants later decides, for each change, whether a binding's event covers it.
 */
#include "realtime/subscription.hpp"

#include <algorithm>
#include <cctype>

namespace domivel::dataservice::realtime {
namespace {

using json = nlohmann::json;

std::string upper(std::string text) {
    // Goes through unsigned char so std::toupper never receives a negative char value for
    // non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::optional<Binding::Event> event_named(const std::string& name) {
    // Matching ignores case: "delete" and "Delete" both give Event::remove, as the subscription
    // test relies on.
    const std::string wanted = upper(name);
    if (wanted == "*") return Binding::Event::all;
    if (wanted == "INSERT") return Binding::Event::insert;
    if (wanted == "UPDATE") return Binding::Event::update;
    if (wanted == "DELETE") return Binding::Event::remove;
    return std::nullopt;
}

// A member that may be absent or null, else must be a string.
std::optional<std::optional<std::string>> optional_text(const json& object, const char* key) {
    // An empty outer optional means the member is present with the wrong type, which is a refusal.
    // An empty inner optional means absent or null, which callers treat as not given.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return std::nullopt;
    return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

bool Binding::wants(ChangeKind kind) const noexcept {
    switch (event) {
        case Event::all: return true;
        case Event::insert: return kind == ChangeKind::insert;
        case Event::update: return kind == ChangeKind::update;
        case Event::remove: return kind == ChangeKind::remove;
    }
    // Reached only for a value outside the enum's four members, since the switch returns for each
    // named one.
    return false;
}

std::variant<ParsedBindings, std::string> parse_bindings(
    const json& postgres_changes, const schema::Catalogue& catalogue,
    std::span<const std::string> tables, const std::function<std::int64_t()>& next_id) {
    ParsedBindings parsed;
    parsed.reply = json::array();
    // Null gives no bindings and an empty reply array, so a channel without changes still joins.
    if (postgres_changes.is_null()) return parsed;
    if (!postgres_changes.is_array()) return std::string("postgres_changes must be a list");
    for (const json& asked : postgres_changes) {
        if (!asked.is_object()) return std::string("each postgres_changes binding must be an object");
        const auto event = optional_text(asked, "event");
        const auto schema = optional_text(asked, "schema");
        const auto table = optional_text(asked, "table");
        const auto filter = optional_text(asked, "filter");
        // A member of the wrong type refuses the binding, and event is the one member that must
        // also be present and non-null.
        if (!event || !schema || !table || !filter || !*event) {
            return std::string("malformed postgres_changes binding");
        }
        Binding binding;
        const auto kind = event_named(**event);
        if (!kind) return "unknown event \"" + **event + "\"";
        binding.event = *kind;
        // An absent schema or "*" passes just as "public" does.
        if (*schema && **schema != "public" && **schema != "*") {
            return "Unable to subscribe to changes in schema \"" + **schema + "\"";
        }
        const schema::Table* known = nullptr;
        // A named table must be both in the published list and in the catalogue. A table of "*" or
        // an absent one leaves binding.table empty, meaning every published table.
        if (*table && **table != "*") {
            if (std::find(tables.begin(), tables.end(), **table) != tables.end()) {
                known = catalogue.table(**table);
            }
            if (!known) return "Unable to subscribe to changes of table \"" + **table + "\"";
            binding.table = **table;
        }
        if (*filter && !(*filter)->empty()) {
            binding.filter = parse_row_filter(**filter);
            if (!binding.filter) return "invalid filter \"" + **filter + "\"";
            // The column is checked only when a table is named. With every table, the filter's
            // column goes unchecked here.
            if (known && !known->column(binding.filter->column)) {
                return "invalid filter \"" + **filter + "\": no column \"" + binding.filter->column + "\"";
            }
        }
        // Ids are drawn only after the binding passed every check. Earlier bindings of a list
        // refused later have already drawn theirs.
        binding.id = next_id();
        // The client's object is echoed with any extra members it sent, but an "id" it sent is
        // overwritten.
        json echoed = asked;
        echoed["id"] = binding.id;
        parsed.reply.push_back(std::move(echoed));
        parsed.bindings.push_back(std::move(binding));
    }
    return parsed;
}

}  // namespace domivel::dataservice::realtime
