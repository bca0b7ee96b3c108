// Frames of the Phoenix channel protocol, version 2.0.0: text frames holding the JSON array
// [join_ref, ref, topic, event, payload].
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace domivel::dataservice::realtime {

struct PhoenixMessage {
    nlohmann::json join_ref;  // null, or echoed back exactly as the client sent it
    nlohmann::json ref;
    std::string topic;
    std::string event;
    nlohmann::json payload;   // always an object
};

// nullopt unless `text` is a five-element array with a string topic and event and an object
// (or null) payload; refs must be strings, numbers or null.
std::optional<PhoenixMessage> parse_phoenix_message(std::string_view text);

// A frame whose payload is already serialised JSON (shared by many recipients).
std::string phoenix_frame_raw(const nlohmann::json& join_ref, const nlohmann::json& ref,
                          std::string_view topic, std::string_view event,
                          std::string_view payload_json);

std::string phoenix_frame(const nlohmann::json& join_ref, const nlohmann::json& ref,
                          std::string_view topic, std::string_view event,
                          const nlohmann::json& payload);

// The answer to a message that carried a ref: phx_reply with {"status", "response"}.
std::string phoenix_reply(const PhoenixMessage& to, std::string_view status,
                          const nlohmann::json& response);

}  // namespace domivel::dataservice::realtime
