// The two sides of an accepted WebSocket, as the server and an upgrade handler see each other,
// independent of the network library.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace domivel::dataservice {

// The connection, for its handler. Thread-safe.
class WebSocketPeer {
public:
    virtual ~WebSocketPeer() = default;
    // Queues a text message. False when the connection is gone, or when its queue is full: a
    // reader that cannot keep up is disconnected instead of holding anyone else back.
    virtual bool send_text(std::string text) = 0;
};

// What the server calls for one connection, one call at a time, after the handshake.
class WebSocketHandler {
public:
    virtual ~WebSocketHandler() = default;
    virtual void on_open(std::shared_ptr<WebSocketPeer> peer) = 0;
    virtual void on_text(std::string_view text) = 0;
    // Once, when the connection has ended (also when the handshake failed after on_open was
    // never called).
    virtual void on_close() = 0;
};

}  // namespace domivel::dataservice
