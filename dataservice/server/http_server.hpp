// HTTP/1.1 server on 127.0.0.1 (Boost.Beast). It reads whole requests within limits, hands them
// to one handler and writes the answers; it never lets a bad or slow client crash or hang it.
#pragma once

#include "core/http_answer.hpp"
#include "server/http_request.hpp"
#include "server/websocket.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <variant>

namespace domivel::dataservice {

struct HttpLimits {
    std::size_t max_body_bytes = 1024 * 1024;
    // File uploads may be larger: requests for which `is_upload(method, raw path)` holds get
    // max_upload_body_bytes instead.
    std::size_t max_upload_body_bytes = 0;
    std::function<bool(std::string_view method, std::string_view path)> is_upload;
    std::size_t max_header_bytes = 64 * 1024;
    std::chrono::seconds read_timeout{30};    // per request, also the keep-alive idle time
    std::chrono::seconds write_timeout{30};
    std::chrono::seconds stop_grace{10};      // how long stop() waits for requests in flight
    unsigned threads = 0;                     // 0: a few, from the machine's cores
    // WebSockets: the largest message read, the most bytes waiting to be sent before a slow
    // reader is disconnected, and how long a silent peer is kept (pinged halfway).
    std::size_t websocket_max_message_bytes = 1024 * 1024;
    std::size_t websocket_max_queued_bytes = 8 * 1024 * 1024;
    std::chrono::seconds websocket_idle_timeout{60};
};

class HttpServer {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;
    // Produces the answer for a request that could not be read (400, 413…).
    using ErrorAnswer = std::function<HttpAnswer(int status, std::string_view message)>;

    // Decides on a WebSocket upgrade request: an answer refuses it, a handler takes it.
    using UpgradeHandler =
        std::function<std::variant<HttpAnswer, std::shared_ptr<WebSocketHandler>>(const HttpRequest&)>;

    HttpServer(Handler handler, ErrorAnswer error_answer, HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:`port` (0 = any free port) and returns the bound address, without
    // accepting yet. Throws boost::system::system_error when the port cannot be bound.
    boost::asio::ip::tcp::endpoint listen(unsigned short port);
    // Takes WebSocket upgrade requests (any path); set before serve(). Without it they are
    // plain requests for the handler.
    void on_upgrade(UpgradeHandler handler);
    // Starts accepting connections on the worker threads.
    void serve();
    // listen() then serve().
    boost::asio::ip::tcp::endpoint start(unsigned short port);

    // Stops accepting, lets requests in flight finish (up to stop_grace), closes idle
    // connections and joins the threads. Safe to call more than once.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace domivel::dataservice
