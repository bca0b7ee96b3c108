/*
 * Checks channel frames as five-element JSON arrays [join_ref, ref, topic, event, payload].
 * Parsing keeps refs as the JSON values sent, whether string, number or null. It reads a null
 * payload as an empty object and refuses anything else that is not such an array. Replies must
 * echo both refs with their JSON type, and raw frames must escape the topic while embedding a
 * payload given as JSON text.
 */
#include "realtime/phoenix_message.hpp"

#include <gtest/gtest.h>

namespace domivel::dataservice::realtime {
namespace {

using nlohmann::json;

TEST(PhoenixMessage, ReadsTheFramesTheClientSends) {
    const auto join = parse_phoenix_message(
        R"(["6","6","realtime:notifications","phx_join",{"config":{"postgres_changes":[]},"access_token":"t"}])");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->join_ref, "6");
    EXPECT_EQ(join->ref, "6");
    EXPECT_EQ(join->topic, "realtime:notifications");
    EXPECT_EQ(join->event, "phx_join");
    EXPECT_EQ(join->payload["access_token"], "t");

    const auto heartbeat = parse_phoenix_message(R"([null,"12","phoenix","heartbeat",{}])");
    ASSERT_TRUE(heartbeat);
    EXPECT_TRUE(heartbeat->join_ref.is_null());
    EXPECT_EQ(heartbeat->topic, "phoenix");

    // A null payload is read as an empty object.
    const auto bare = parse_phoenix_message(R"([1,2,"t","e",null])");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->payload.is_object());
}

TEST(PhoenixMessage, RefusesWhatIsNotAFrame) {
    // Refused in turn: empty text, non-JSON, an object, arrays of four or six elements, a
    // non-string topic, a null event, an array or string payload, an object join_ref, an array ref
    // and truncated JSON.
    for (const char* text : {"", "not json", "{}", "[]", R"(["1","1","t","e"])",
                             R"(["1","1","t","e",{},"extra"])", R"(["1","1",3,"e",{}])",
                             R"(["1","1","t",null,{}])", R"(["1","1","t","e",[1]])",
                             R"(["1","1","t","e","text"])", R"([{},"1","t","e",{}])",
                             R"(["1",[1],"t","e",{}])", "[\"1\",\"1\",\"t\",\"e\",{}"}) {
        EXPECT_FALSE(parse_phoenix_message(text)) << text;
    }
}

TEST(PhoenixMessage, RepliesEchoTheRefsExactly) {
    // The client matches replies by comparing refs, so their JSON type must survive.
    const auto numeric = parse_phoenix_message(R"([7,8,"phoenix","heartbeat",{}])");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(json::parse(phoenix_reply(*numeric, "ok", json::object())),
              json::parse(R"([7,8,"phoenix","phx_reply",{"status":"ok","response":{}}])"));

    const auto text = parse_phoenix_message(R"(["3","4","realtime:a","phx_leave",{}])");
    ASSERT_TRUE(text);
    EXPECT_EQ(json::parse(phoenix_reply(*text, "error", {{"reason", "x"}})),
              json::parse(R"(["3","4","realtime:a","phx_reply",{"status":"error","response":{"reason":"x"}}])"));
}

TEST(PhoenixMessage, FramesEscapeTheTopic) {
    // The topic holds a quote and brackets that would break the array if copied verbatim. The
    // parsed frame must still have five elements with the topic intact.
    const std::string frame = phoenix_frame_raw(nullptr, nullptr, "realtime:a\"],[\"x", "postgres_changes",
                                                R"({"ids":[1]})");
    const json parsed = json::parse(frame);
    ASSERT_EQ(parsed.size(), 5u);
    EXPECT_EQ(parsed[2], "realtime:a\"],[\"x");
    EXPECT_EQ(parsed[4]["ids"][0], 1);
}

}  // namespace
}  // namespace domivel::dataservice::realtime
