// One realtime WebSocket: speaks the Phoenix channel protocol (heartbeat, phx_join with
// postgres_changes bindings, access_token, phx_leave) and keeps its channels in the hub.
#pragma once

#include "core/caller.hpp"
#include "realtime/change_hub.hpp"
#include "realtime/phoenix_message.hpp"
#include "schema/catalogue.hpp"
#include "server/websocket.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace domivel::dataservice::realtime {

// The verdict on a token presented at join or in access_token.
struct TokenVerdict {
    std::optional<Caller> caller;            // nullopt: refused
    std::string problem;                     // why it was refused, for the client
    std::optional<std::int64_t> expires_at;  // unix seconds, for users' tokens
};

using TokenChecker = std::function<TokenVerdict(std::string_view token)>;

// What every session of a service shares.
struct SessionContext {
    ChangeHub& hub;
    const schema::Catalogue& catalogue;
    std::span<const std::string> tables;  // those that publish changes
    TokenChecker check_token;
};

class PhoenixSession final : public WebSocketHandler {
public:
    // `key_caller`: who the connection's API key stands for, used when a join carries no token.
    PhoenixSession(const SessionContext& context, Caller key_caller);
    ~PhoenixSession() override;

    void on_open(std::shared_ptr<WebSocketPeer> peer) override;
    void on_text(std::string_view text) override;
    void on_close() override;

private:
    void join(const PhoenixMessage& message);
    void renew_token(const PhoenixMessage& message);
    void leave(const PhoenixMessage& message);
    void send(std::string frame);

    const SessionContext& context_;
    Caller key_caller_;
    std::uint64_t id_;
    std::weak_ptr<WebSocketPeer> peer_;
};

}  // namespace domivel::dataservice::realtime
