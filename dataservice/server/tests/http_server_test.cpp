/*
 * End-to-end tests that start a real server on a free port and talk to it in raw bytes through
 * RawClient. The echo handler writes back what it parsed, so a test can check the parsing. The
 * tests cover keep-alive, error statuses for malformed or oversized requests, Expect handling, the
 * read timeout, stop() with a request in flight, and a handler that throws.
 */
#include "server/gateway.hpp"
#include "server/http_server.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace domivel::dataservice {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// Sends raw bytes and reads until the server closes or `until` appears.
class RawClient {
public:
    // Each client has its own io_context and uses blocking calls, so no thread has to run it.
    explicit RawClient(unsigned short port) : socket_(io_) { socket_.connect({net::ip::make_address("127.0.0.1"), port}); }

    void send(std::string_view bytes) { net::write(socket_, net::buffer(bytes)); }

    // The bytes of the read that reports an error are still appended, and there may be none. The
    // loop ends on EOF or on any other error.
    std::string read_until_closed() {
        std::string out;
        boost::system::error_code ec;
        char chunk[4096];
        while (true) {
            const auto n = socket_.read_some(net::buffer(chunk), ec);
            out.append(chunk, n);
            if (ec) break;
        }
        return out;
    }

    // This returns once the header and Content-Length bytes of body have arrived. With a header
    // ending at offset 40 and a length of 3, it needs 47 bytes. If there is no Content-Length, the
    // body length is 0. The header name is matched case-sensitively.
    std::string read_response() {
        std::string out;
        char chunk[4096];
        while (true) {
            const auto header_end = out.find("\r\n\r\n");
            if (header_end != std::string::npos) {
                const auto length_at = out.find("Content-Length: ");
                std::size_t length = 0;
                if (length_at != std::string::npos && length_at < header_end) {
                    // 16 is the length of "Content-Length: ", and stoul stops at the following
                    // "\r".
                    length = std::stoul(out.substr(length_at + 16));
                }
                if (out.size() >= header_end + 4 + length) return out;
            }
            boost::system::error_code ec;
            const auto n = socket_.read_some(net::buffer(chunk), ec);
            out.append(chunk, n);
            if (ec) return out;
        }
    }

private:
    net::io_context io_;
    tcp::socket socket_;
};

HttpAnswer echo_path(const HttpRequest& request) {
    HttpAnswer answer;
    answer.headers.emplace_back("Content-Type", "text/plain");
    answer.body = request.method + " " + request.path + " ? " + request.query + " body=" + std::to_string(request.body.size());
    return answer;
}

// A 1024-byte body limit makes the 5000-byte and 4096-byte bodies too large. A 2 s read timeout
// keeps the silent-client test short. A 5 s grace period is longer than the slow handler's 500 ms.
HttpLimits small_limits() {
    HttpLimits limits;
    limits.max_body_bytes = 1024;
    limits.read_timeout = std::chrono::seconds(2);
    limits.stop_grace = std::chrono::seconds(5);
    limits.threads = 2;
    return limits;
}

TEST(HttpServer, AnswersSeveralRequestsOnOneConnection) {
    HttpServer server(echo_path, unreadable_request, small_limits());
    const auto endpoint = server.start(0);
    ASSERT_NE(endpoint.port(), 0);
    EXPECT_EQ(endpoint.address().to_string(), "127.0.0.1");
    RawClient client(endpoint.port());
    client.send("GET /health?x=1 HTTP/1.1\r\nHost: a\r\n\r\n");
    const auto first = client.read_response();
    EXPECT_NE(first.find("HTTP/1.1 200"), std::string::npos) << first;
    // The query reaches the handler without its "?", separate from the path.
    EXPECT_NE(first.find("GET /health ? x=1 body=0"), std::string::npos) << first;
    client.send("POST /rest/v1/t HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nabc");
    const auto second = client.read_response();
    EXPECT_NE(second.find("POST /rest/v1/t ?  body=3"), std::string::npos) << second;
    server.stop();
}

TEST(HttpServer, BadRequestsGetJsonErrorsAndTheServerCarriesOn) {
    HttpServer server(echo_path, unreadable_request, small_limits());
    const auto port = server.start(0).port();
    struct Case {
        std::string bytes;
        const char* status;
    };
    // Each case uses a fresh connection and expects the server to close it after a JSON error. The
    // 431 comes from a 70 KiB header against the default 64 KiB limit. The chunked body declares
    // 0x1000 (4096) bytes.
    const Case cases[] = {
        {"NONSENSE\r\n\r\n", "HTTP/1.1 400"},
        {"GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", "HTTP/1.1 400"},
        {"POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x'), "HTTP/1.1 413"},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + std::string(4096, 'x') + "\r\n0\r\n\r\n",
         "HTTP/1.1 413"},
        {"GET / HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'h') + "\r\n\r\n", "HTTP/1.1 431"},
        {"GET / HTTP/1.1\r\nExpect: 100-continue-please\r\n\r\n", "HTTP/1.1 417"},
        {"GET relative HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        RawClient client(port);
        client.send(c.bytes);
        const auto reply = client.read_until_closed();
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << reply.substr(0, 200);
        EXPECT_NE(reply.find("application/json"), std::string::npos) << reply.substr(0, 200);
    }
    // After every bad request, a new connection is still served.
    RawClient client(port);
    client.send("GET /still-alive HTTP/1.1\r\n\r\n");
    EXPECT_NE(client.read_response().find("GET /still-alive"), std::string::npos);
    server.stop();
}

TEST(HttpServer, ExpectContinueIsHonoured) {
    HttpServer server(echo_path, unreadable_request, small_limits());
    const auto port = server.start(0).port();
    RawClient client(port);
    client.send("POST /x HTTP/1.1\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    // The interim 100 response has no Content-Length, so read_response returns it before the body
    // is sent.
    const auto interim = client.read_response();
    EXPECT_EQ(interim.rfind("HTTP/1.1 100", 0), 0u) << interim;
    client.send("hi");
    EXPECT_NE(client.read_response().find("body=2"), std::string::npos);
    server.stop();
}

TEST(HttpServer, ASilentClientIsDroppedAfterTheReadTimeout) {
    HttpServer server(echo_path, unreadable_request, small_limits());
    const auto port = server.start(0).port();
    RawClient client(port);
    client.send("GET / HTTP/1.1\r\n");  // never finishes its header
    const auto started = std::chrono::steady_clock::now();
    client.read_until_closed();
    // The 10 s bound leaves room above the 2 s read timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    server.stop();
}

TEST(HttpServer, StopLetsARequestInFlightFinishAndClosesIdleConnections) {
    std::promise<void> entered;
    std::atomic<bool> finished{false};
    auto slow = [&](const HttpRequest& request) {
        if (request.path == "/slow") {
            entered.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            finished = true;
        }
        return echo_path(request);
    };
    HttpServer server(slow, unreadable_request, small_limits());
    const auto port = server.start(0).port();
    RawClient idle(port);
    idle.send("GET /first HTTP/1.1\r\n\r\n");
    idle.read_response();

    RawClient busy(port);
    busy.send("GET /slow HTTP/1.1\r\n\r\n");
    // Waiting here makes sure the slow handler is running when stop() is called.
    entered.get_future().wait();
    const auto started = std::chrono::steady_clock::now();
    server.stop();
    EXPECT_TRUE(finished);
    // stop() must return once the 500 ms handler is done, well before the 5 s grace period.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    const auto reply = busy.read_until_closed();
    EXPECT_NE(reply.find("GET /slow"), std::string::npos) << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    // The idle keep-alive connection is closed without any further bytes.
    EXPECT_EQ(idle.read_until_closed(), "");
}

TEST(HttpServer, AHandlerThatThrowsGivesA500) {
    HttpServer server([](const HttpRequest&) -> HttpAnswer { throw std::runtime_error("boom"); }, unreadable_request,
                      small_limits());
    const auto port = server.start(0).port();
    RawClient client(port);
    client.send("GET / HTTP/1.1\r\n\r\n");
    // The handler's exception becomes a 500 instead of a dropped connection.
    EXPECT_EQ(client.read_response().rfind("HTTP/1.1 500", 0), 0u);
    server.stop();
}

}  // namespace
}  // namespace domivel::dataservice
