// WebSocket upgrades of the HTTP server: refusal by answer, hand-over to a handler, a reader that
// falls behind cut off without holding back the others, and stop() closing open sockets.
#include "server/http_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace domivel::dataservice {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// Answers each text with "echo: <text>". Like a real handler it holds its peer weakly: the
// connection owns the handler, not the other way round.
class EchoHandler : public WebSocketHandler {
public:
    // The peer is kept weakly under the mutex, and notify_all wakes any thread blocked in peer().
    void on_open(std::shared_ptr<WebSocketPeer> peer) override {
        std::lock_guard lock(mutex_);
        peer_ = peer;
        opened_ = true;
        changed_.notify_all();
    }
    void on_text(std::string_view text) override {
        // Replies through peer(), which can wait up to 5 s; nothing is sent when the peer is
        // already gone.
        if (auto peer = this->peer()) peer->send_text("echo: " + std::string(text));
    }
    void on_close() override {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    std::shared_ptr<WebSocketPeer> peer() {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate gives up after 5 s; if on_open never came, peer_ is empty and
        // lock() returns null, which the tests check.
        changed_.wait_for(lock, 5s, [&] { return opened_; });
        return peer_.lock();
    }
    bool wait_closed() {
        std::unique_lock lock(mutex_);
        // True only if on_close arrived within 5 s.
        return changed_.wait_for(lock, 5s, [&] { return closed_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::weak_ptr<WebSocketPeer> peer_;
    bool opened_ = false;
    bool closed_ = false;
};

struct Fixture {
    // The first lambda answers each plain request with "plain " and its path; the second turns a
    // status and message into an answer.
    explicit Fixture(HttpLimits limits = {})
        : server(
              [](const HttpRequest& request) {
                  HttpAnswer answer;
                  answer.body = "plain " + request.path;
                  return answer;
              },
              [](int status, std::string_view message) {
                  HttpAnswer answer;
                  answer.status = status;
                  answer.body = std::string(message);
                  return answer;
              },
              limits) {
        // The test thread is blocked in its own handshake while this runs, so access to handlers
        // goes through the mutex.
        server.on_upgrade([this](const HttpRequest& request) -> std::variant<HttpAnswer, std::shared_ptr<WebSocketHandler>> {
            if (request.path != "/ws") {
                HttpAnswer refusal;
                refusal.status = 404;
                // Any path other than "/ws" is refused with a 404 answer, and no handler is
                // recorded for it.
                return refusal;
            }
            std::lock_guard lock(mutex);
            handlers.push_back(std::make_shared<EchoHandler>());
            // The handler is pushed before it is returned, so handler indexes follow the order of
            // accepted upgrades.
            return handlers.back();
        });
        // Port 0 lets the system choose a free port; the bound port is read back for the clients.
        port = server.start(0).port();
    }

    std::shared_ptr<EchoHandler> handler(std::size_t index) {
        std::lock_guard lock(mutex);
        // at() throws on an index with no handler yet, instead of reading past the vector.
        return handlers.at(index);
    }

    HttpServer server;
    std::mutex mutex;
    std::vector<std::shared_ptr<EchoHandler>> handlers;
    unsigned short port = 0;
};

class Client {
public:
    // Blocking client on its own io_context; the constructor returns only after the handshake has
    // completed.
    Client(unsigned short port, const std::string& path) : ws_(io_) {
        ws_.next_layer().connect({net::ip::make_address("127.0.0.1"), port});
        ws_.handshake("127.0.0.1", path);
    }
    void send(const std::string& text) { ws_.write(net::buffer(text)); }
    std::string receive() {
        beast::flat_buffer buffer;
        ws_.read(buffer);
        return beast::buffers_to_string(buffer.data());
    }
    websocket::stream<tcp::socket>& stream() { return ws_; }

private:
    net::io_context io_;
    // Declared after io_, so io_ is constructed first and outlives the stream that uses it.
    websocket::stream<tcp::socket> ws_;
};

TEST(WebSocket, UpgradesAreHandedToTheHandlerOrRefusedByAnswer) {
    Fixture fixture;
    Client client(fixture.port, "/ws");
    client.send("bonjour");
    EXPECT_EQ(client.receive(), "echo: bonjour");

    net::io_context io;
    websocket::stream<tcp::socket> refused(io);
    refused.next_layer().connect({net::ip::make_address("127.0.0.1"), fixture.port});
    beast::error_code ec;
    refused.handshake("127.0.0.1", "/elsewhere", ec);
    // The server answered 404 instead of switching protocols, which the client reports as
    // upgrade_declined.
    EXPECT_EQ(ec, websocket::error::upgrade_declined);
    std::lock_guard lock(fixture.mutex);
    // The refused upgrade created no handler.
    EXPECT_EQ(fixture.handlers.size(), 1u);
}

TEST(WebSocket, AReaderThatFallsBehindIsCutOffWithoutHoldingBackOthers) {
    HttpLimits limits;
    // The queue limit is 64 KiB, so the flood below exceeds it quickly.
    limits.websocket_max_queued_bytes = 64 * 1024;
    Fixture fixture(limits);
    Client stalled(fixture.port, "/ws");  // never reads
    Client reader(fixture.port, "/ws");
    // The stalled client's handshake finished before the reader connected, so handler 0 belongs to
    // it.
    auto stalled_peer = fixture.handler(0)->peer();
    auto reader_peer = fixture.handler(1)->peer();
    ASSERT_TRUE(stalled_peer && reader_peer);

    // Far more than the socket buffers and the queue hold: the queue overflows, and the
    // connection is closed instead of growing without end.
    const std::string message(1024, 'x');
    bool refused = false;
    // The loop stops at the first refusal. 200000 messages of 1024 bytes come to about 195 MiB,
    // far beyond the 64 KiB queue and the socket buffers.
    for (int i = 0; i < 200'000 && !refused; ++i) refused = !stalled_peer->send_text(message);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(fixture.handler(0)->wait_closed());
    EXPECT_FALSE(stalled_peer->send_text("late")) << "a closed connection takes nothing more";

    // The other connection is unaffected and still delivers messages.
    ASSERT_TRUE(reader_peer->send_text("toujours là"));
    EXPECT_EQ(reader.receive(), "toujours là");
}

TEST(WebSocket, StopClosesOpenSockets) {
    Fixture fixture;
    Client client(fixture.port, "/ws");
    client.send("ping");
    EXPECT_EQ(client.receive(), "echo: ping");

    const auto started = std::chrono::steady_clock::now();
    // stop() runs on another thread because the read below blocks until the server closes the
    // socket.
    std::thread stopper([&] { fixture.server.stop(); });
    beast::flat_buffer buffer;
    beast::error_code ec;
    client.stream().read(buffer, ec);
    EXPECT_EQ(ec, websocket::error::closed);
    // The server closes with a close frame carrying going_away rather than dropping the TCP
    // connection.
    EXPECT_EQ(client.stream().reason().code, websocket::close_code::going_away);
    stopper.join();
    // Guards against stop() waiting on a timeout instead of closing sockets promptly.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // Closing through stop() still reaches the handler's on_close.
    EXPECT_TRUE(fixture.handler(0)->wait_closed());
}

}  // namespace
}  // namespace domivel::dataservice
