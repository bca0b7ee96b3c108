/*
 * Runs the Phoenix protocol for one WebSocket. on_text parses each frame and answers heartbeats on
 * the "phoenix" topic. It routes phx_join, phx_leave and access_token to the methods that add,
 * change or remove channels in the shared hub under this session's connection id. Every outgoing
 * frame goes through send, which holds only a weak reference to the peer, so frames sent after the
 * socket is gone are dropped. Channels of this id are left both in on_close and in the destructor.
 */
#include "realtime/phoenix_session.hpp"

#include "realtime/subscription.hpp"

namespace domivel::dataservice::realtime {
namespace {

using json = nlohmann::json;

constexpr std::string_view socket_topic = "phoenix";

json reason(std::string_view text) { return json{{"reason", text}}; }

}  // namespace

PhoenixSession::PhoenixSession(const SessionContext& context, Caller key_caller)
    : context_(context), key_caller_(std::move(key_caller)), id_(context.hub.new_connection_id()) {}

// Also done here, not only in on_close, so the hub is told to drop this id's channels even if
// on_close never ran.
PhoenixSession::~PhoenixSession() { context_.hub.leave_all(id_); }

void PhoenixSession::on_open(std::shared_ptr<WebSocketPeer> peer) { peer_ = peer; }

void PhoenixSession::on_close() { context_.hub.leave_all(id_); }

void PhoenixSession::send(std::string frame) {
    // lock fails once the peer is gone; the frame is then dropped without error.
    if (auto peer = peer_.lock()) peer->send_text(std::move(frame));
}

void PhoenixSession::on_text(std::string_view text) {
    const auto message = parse_phoenix_message(text);
    // Not a Phoenix frame: nothing to answer to.
    if (!message) return;
    if (message->topic == socket_topic) {
        if (message->event == "heartbeat") {
            // The hub's close_expired runs for this connection on each heartbeat, before the ok
            // reply is sent.
            context_.hub.close_expired(id_);
            send(phoenix_reply(*message, "ok", json::object()));
        }
        // Other events on the socket topic get no reply at all, even when they carry a ref.
        return;
    }
    if (message->event == "phx_join") return join(*message);
    if (message->event == "phx_leave") return leave(*message);
    // Join and leave are routed before this check, so a join on a new topic is not refused as
    // unmatched.
    if (!context_.hub.joined(id_, message->topic)) {
        send(phoenix_reply(*message, "error", reason("unmatched topic")));
        return;
    }
    if (message->event == "access_token") return renew_token(*message);
    // Broadcast and presence are not offered.
    if (!message->ref.is_null()) send(phoenix_reply(*message, "error", reason("unsupported event")));
}

void PhoenixSession::join(const PhoenixMessage& message) {
    const json& payload = message.payload;
    TokenVerdict verdict;
    const auto token = payload.find("access_token");
    // A missing or null token falls back to the API-key caller; a non-string token is refused
    // without calling check_token.
    if (token == payload.end() || token->is_null()) {
        verdict.caller = key_caller_;
    } else if (token->is_string()) {
        verdict = context_.check_token(token->get<std::string>());
    } else {
        verdict.problem = "access_token must be a string";
    }
    if (!verdict.caller) {
        send(phoenix_reply(message, "error", reason(verdict.problem)));
        return;
    }

    json bindings_asked;
    if (const auto config = payload.find("config"); config != payload.end() && config->is_object()) {
        if (const auto asked = config->find("postgres_changes"); asked != config->end()) bindings_asked = *asked;
    }
    // Without config or postgres_changes, bindings_asked stays null and is handed on as is; a
    // refusal comes back as a string.
    auto parsed = parse_bindings(bindings_asked, context_.catalogue, context_.tables,
                                 [this] { return context_.hub.new_binding_id(); });
    if (auto* refused = std::get_if<std::string>(&parsed)) {
        send(phoenix_reply(message, "error", reason(*refused)));
        return;
    }
    auto& accepted = std::get<ParsedBindings>(parsed);

    // The reply goes out before the first change can: both travel the same queue.
    send(phoenix_reply(message, "ok", json{{"postgres_changes", accepted.reply}}));
    // Read before accepted.bindings is moved into the channel below.
    const bool listens = !accepted.bindings.empty();
    Channel channel;
    channel.connection = id_;
    channel.peer = peer_;
    channel.topic = message.topic;
    channel.join_ref = message.join_ref;
    channel.caller = std::move(*verdict.caller);
    channel.expires_at = verdict.expires_at;
    channel.bindings = std::move(accepted.bindings);
    // The channel is joined even with no bindings, so later access_token and phx_leave messages on
    // this topic find it.
    context_.hub.join(std::move(channel));
    if (listens) {
        std::string name = message.topic;
        // For example, topic "realtime:orders" gives channel name "orders", since 9 is the length
        // of "realtime:"; other topics are used whole.
        if (name.rfind("realtime:", 0) == 0) name.erase(0, 9);
        // A null ref marks this as a pushed system message rather than a reply.
        send(phoenix_frame(message.join_ref, nullptr, message.topic, "system",
                           json{{"message", "Subscribed to PostgreSQL"},
                                {"status", "ok"},
                                {"extension", "postgres_changes"},
                                {"channel", name}}));
    }
}

void PhoenixSession::renew_token(const PhoenixMessage& message) {
    const auto token = message.payload.find("access_token");
    TokenVerdict verdict;
    if (token != message.payload.end() && token->is_string()) {
        verdict = context_.check_token(token->get<std::string>());
    } else {
        verdict.problem = "access_token must be a string";
    }
    if (verdict.caller) {
        // An accepted token gives the channel its new caller and expiry; no reply is sent.
        context_.hub.reauthorize(id_, message.topic, *verdict.caller, verdict.expires_at);
        return;
    }
    // A refused token ends the channel: nothing more is delivered on the old one.
    context_.hub.leave(id_, message.topic);
    // The error frame goes out before the close frame.
    send(system_error_frame(message.join_ref, message.topic, verdict.problem));
    send(close_frame(message.join_ref, message.topic));
}

void PhoenixSession::leave(const PhoenixMessage& message) {
    context_.hub.leave(id_, message.topic);
    // Replies ok even when the topic was never joined.
    send(phoenix_reply(message, "ok", json::object()));
}

}  // namespace domivel::dataservice::realtime
