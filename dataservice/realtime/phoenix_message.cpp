/*
 * Turns incoming Phoenix text frames into PhoenixMessage values and builds outgoing frames as the
 * JSON array of join_ref, ref, topic, event and payload. parse_phoenix_message checks the whole
 * shape before moving any part out. phoenix_reply goes through phoenix_frame, which serialises its
 * payload and passes it to phoenix_frame_raw; that function splices already serialised JSON in
 * without parsing it again.
 */
#include "realtime/phoenix_message.hpp"

namespace domivel::dataservice::realtime {
namespace {

using json = nlohmann::json;

// A ref may be null, a string or a number; an object, array or boolean makes the whole frame
// invalid.
bool is_ref(const json& value) { return value.is_null() || value.is_string() || value.is_number(); }

// Replaces invalid UTF-8 instead of throwing: a topic is client text.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::optional<PhoenixMessage> parse_phoenix_message(std::string_view text) {
    // With exceptions disabled, malformed text gives a discarded value instead of throwing.
    json frame = json::parse(text, nullptr, false);
    if (frame.is_discarded() || !frame.is_array() || frame.size() != 5) return std::nullopt;
    if (!is_ref(frame[0]) || !is_ref(frame[1]) || !frame[2].is_string() || !frame[3].is_string()) {
        return std::nullopt;
    }
    if (!frame[4].is_object() && !frame[4].is_null()) return std::nullopt;
    PhoenixMessage message;
    message.join_ref = std::move(frame[0]);
    message.ref = std::move(frame[1]);
    message.topic = frame[2].get<std::string>();
    message.event = frame[3].get<std::string>();
    // A null payload becomes an empty object, so handlers can call find on it without checking its
    // type.
    message.payload = frame[4].is_null() ? json::object() : std::move(frame[4]);
    return message;
}

std::string phoenix_frame_raw(const json& join_ref, const json& ref, std::string_view topic,
                              std::string_view event, std::string_view payload_json) {
    std::string out = "[";
    out += dump(join_ref);
    out += ',';
    out += dump(ref);
    out += ',';
    out += dump(json(topic));
    out += ',';
    out += dump(json(event));
    out += ',';
    // payload_json is appended verbatim; nothing here checks that it is valid JSON.
    out += payload_json;
    out += ']';
    return out;
}

std::string phoenix_frame(const json& join_ref, const json& ref, std::string_view topic,
                          std::string_view event, const json& payload) {
    return phoenix_frame_raw(join_ref, ref, topic, event, dump(payload));
}

std::string phoenix_reply(const PhoenixMessage& to, std::string_view status, const json& response) {
    return phoenix_frame(to.join_ref, to.ref, to.topic, "phx_reply",
                         json{{"status", status}, {"response", response}});
}

}  // namespace domivel::dataservice::realtime
