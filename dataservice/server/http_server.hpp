// HTTP/1.1 server on 127.0.0.1 (Boost.Beast). It reads whole requests within limits, hands them
// to one handler and writes the answers; it never lets a bad or slow client crash or hang it.
#pragma once

#include "core/http_answer.hpp"
#include "server/http_request.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace domivel::dataservice {

struct HttpLimits {
    std::size_t max_body_bytes = 1024 * 1024;
    std::size_t max_header_bytes = 64 * 1024;
    std::chrono::seconds read_timeout{30};    // per request, also the keep-alive idle time
    std::chrono::seconds write_timeout{30};
    std::chrono::seconds stop_grace{10};      // how long stop() waits for requests in flight
    unsigned threads = 0;                     // 0: a few, from the machine's cores
};

class HttpServer {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;
    // Produces the answer for a request that could not be read (400, 413…).
    using ErrorAnswer = std::function<HttpAnswer(int status, std::string_view message)>;

    HttpServer(Handler handler, ErrorAnswer error_answer, HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:`port` (0 = any free port) and returns the bound address, without
    // accepting yet. Throws boost::system::system_error when the port cannot be bound.
    boost::asio::ip::tcp::endpoint listen(unsigned short port);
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
