#include "server/http_server.hpp"

#include <fcntl.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace domivel::dataservice {
namespace {

// Asio does not open sockets close-on-exec, and the desktop program runs the service beside the
// web view's helper processes: they must not inherit the listening socket or a connection.
void close_on_exec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    // If the flags cannot be read, the descriptor stays inheritable.
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Used after error answers: draining stops after 5 seconds or once more than 64 MiB have been
// read.
constexpr std::chrono::seconds linger_timeout{5};
constexpr std::size_t linger_max_bytes = 64 * 1024 * 1024;

// An open connection, HTTP or WebSocket, as stop() sees it.
class Connection {
public:
    virtual ~Connection() = default;
    // Ends the connection unless it is in the middle of a request.
    virtual void close_if_idle() = 0;
};

// What the acceptor and every connection share. Sessions keep it alive through shared_ptr, so
// a session finishing late never touches a destroyed server.
struct SharedState {
    HttpServer::Handler handler;
    HttpServer::ErrorAnswer error_answer;
    HttpServer::UpgradeHandler upgrade;
    HttpLimits limits;
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::condition_variable all_closed;
    // Keys are raw pointers, so a destructor can unregister itself without a shared_ptr to itself.
    // Values are weak, so the registry never keeps a connection alive.
    std::unordered_map<const Connection*, std::weak_ptr<Connection>> sessions;

    void add(const std::shared_ptr<Connection>& session) {
        std::lock_guard lock(mutex);
        sessions.emplace(session.get(), session);
    }
    void remove(const Connection* session) {
        std::lock_guard lock(mutex);
        sessions.erase(session);
        // stop() waits on all_closed until this map is empty.
        if (sessions.empty()) all_closed.notify_all();
    }
};

// Each byte goes through unsigned char, which keeps std::tolower defined for bytes above 127.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Makes two lowered copies; used for the Expect value, which may arrive in any case.
bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// Beast of this Boost version has its own string_view type.
std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// A WebSocket taken over from an HTTP connection. Messages to send wait in a bounded queue
// and are written one at a time on the connection's strand; received text goes to the handler.
class WebSocketSession final : public Connection,
                               public WebSocketPeer,
                               public std::enable_shared_from_this<WebSocketSession> {
public:
    // executor_ is declared first, so the stream's executor is read before ws_ takes the stream
    // over.
    WebSocketSession(beast::tcp_stream&& stream, std::shared_ptr<SharedState> state,
                     http::request<http::string_body>&& upgrade, std::shared_ptr<WebSocketHandler> handler)
        : executor_(stream.get_executor()),
          ws_(std::move(stream)),
          state_(std::move(state)),
          upgrade_(std::move(upgrade)),
          handler_(std::move(handler)) {}

    // Runs when the last shared_ptr held by a pending handler or a sender is released.
    ~WebSocketSession() override { state_->remove(this); }

    void run() {
        net::dispatch(executor_, [self = shared_from_this()] { self->accept(); });
    }

    bool send_text(std::string text) override {
        std::unique_lock lock(mutex_);
        if (closing_) return false;
        // For example, with a 1 MiB limit, 900 KiB queued and a 200 KiB message, the sum exceeds
        // the limit. The session is then dropped and every later send_text returns false.
        if (queued_bytes_ + text.size() > state_->limits.websocket_max_queued_bytes) {
            // Too far behind: cut it off rather than buffer without end.
            closing_ = true;
            lock.unlock();
            net::post(executor_, [self = shared_from_this()] { self->drop(); });
            return false;
        }
        queued_bytes_ += text.size();
        queue_.push_back(std::move(text));
        // Only one write loop runs at a time: writing_ stays true until write_next finds the queue
        // empty.
        if (!writing_) {
            writing_ = true;
            net::post(executor_, [self = shared_from_this()] { self->write_next(); });
        }
        return true;
    }

    void close_if_idle() override {
        net::post(executor_, [self = shared_from_this()] {
            // A session that is finished or already closing needs nothing more. Before the
            // handshake completes there is no WebSocket to close politely, so the TCP connection
            // is dropped instead.
            if (self->finished_ || self->closing_handshake_) return;
            if (!self->open_) return self->drop();
            self->closing_handshake_ = true;
            {
                std::lock_guard lock(self->mutex_);
                self->closing_ = true;
            }
            // After a successful close the pending read ends with an error, and on_read then calls
            // finish.
            self->ws_.async_close(websocket::close_code::going_away, [self](beast::error_code ec) {
                if (ec) self->drop();
            });
        });
    }

private:
    void accept() {
        // A stop that began between the upgrade and this dispatch drops the connection instead of
        // accepting it.
        if (state_->stopping) return drop();
        // The HTTP-level timer inherited from the Session is cleared, and the WebSocket timeouts
        // set next take over.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = state_->limits.write_timeout;
        timeouts.idle_timeout = state_->limits.websocket_idle_timeout;
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        // A message larger than this fails the read, which ends the session.
        ws_.read_message_max(state_->limits.websocket_max_message_bytes);
        ws_.async_accept(upgrade_, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

    void on_accept(beast::error_code ec) {
        // The upgrade request is not needed after the handshake, so its memory is released.
        upgrade_ = {};
        if (ec || finished_) return finish();
        open_ = true;
        try {
            // on_open may already call send_text. Those writes are posted to this strand, so they
            // start only after this handler returns.
            handler_->on_open(shared_from_this());
        } catch (const std::exception&) {
            return drop();
        }
        read();
    }

    void read() {
        ws_.async_read(read_buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->on_read(ec);
        });
    }

    void on_read(beast::error_code ec) {
        if (ec || finished_) return finish();
        // Binary frames are read and then discarded without reaching the handler.
        if (ws_.got_text()) {
            const auto data = read_buffer_.cdata();
            try {
                handler_->on_text(std::string_view(static_cast<const char*>(data.data()), data.size()));
            } catch (const std::exception&) {
                // The handler answers bad input itself; whatever escapes costs only this message.
            }
        }
        // The whole buffer is consumed, so the next message starts from an empty buffer.
        read_buffer_.consume(read_buffer_.size());
        read();
    }

    void write_next() {
        std::unique_lock lock(mutex_);
        // closing_handshake_ also stops queued messages from being written once async_close is
        // pending.
        if (finished_ || closing_handshake_ || queue_.empty()) {
            writing_ = false;
            return;
        }
        // The front stays in the queue (and in place) until its write completes.
        const std::string& front = queue_.front();
        // The lock is released during the write. front stays valid because only on_written pops,
        // and std::deque::push_back does not move existing elements.
        lock.unlock();
        ws_.text(true);
        ws_.async_write(net::buffer(front), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->on_written(ec);
        });
    }

    void on_written(beast::error_code ec) {
        if (ec) return drop();
        {
            std::lock_guard lock(mutex_);
            // queued_bytes_ drops only after a write completes, so the limit also counts the
            // message in flight.
            queued_bytes_ -= queue_.front().size();
            queue_.pop_front();
        }
        write_next();
    }

    // Closes the TCP connection at once; what is pending completes with an error.
    void drop() {
        beast::error_code ignored;
        // Errors are ignored because the socket may already be shut or closed.
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
        finish();
    }

    void finish() {
        // Runs on the strand only, and at most once. Setting closing_ makes every later send_text
        // return false.
        if (finished_) return;
        finished_ = true;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        // Moving the handler out releases the session's reference to it and lets on_close run at
        // most once; exceptions from on_close are swallowed.
        if (auto handler = std::move(handler_)) {
            try {
                handler->on_close();
            } catch (const std::exception&) {
            }
        }
    }

    net::any_io_executor executor_;
    websocket::stream<beast::tcp_stream> ws_;
    std::shared_ptr<SharedState> state_;
    http::request<http::string_body> upgrade_;
    std::shared_ptr<WebSocketHandler> handler_;
    beast::flat_buffer read_buffer_;
    // Strand only:
    bool open_ = false;
    bool closing_handshake_ = false;
    bool finished_ = false;
    // Shared with senders on other threads:
    std::mutex mutex_;
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;
    // True from the moment a write_next is posted until write_next finds nothing left to send.
    bool writing_ = false;
    // Set once and never cleared; from then on send_text refuses every message.
    bool closing_ = false;
};

class Session final : public Connection, public std::enable_shared_from_this<Session> {
public:
    // executor_ is the strand that the acceptor created for this socket, read before the socket
    // moves into stream_.
    Session(tcp::socket&& socket, std::shared_ptr<SharedState> state)
        : executor_(socket.get_executor()), stream_(std::move(socket)), state_(std::move(state)) {}

    ~Session() override { state_->remove(this); }

    void run() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
    }

    // Called on stop: connections waiting for a request are closed; a request being read,
    // handled or answered finishes first (its answer then says "Connection: close").
    void close_if_idle() override {
        net::post(executor_, [self = shared_from_this()] {
            if (!self->busy_) self->close();
        });
    }

private:
    void read_header() {
        // busy_ false marks the gap between requests, during which close_if_idle may close the
        // connection.
        busy_ = false;
        if (state_->stopping) return close();
        // Each request gets a fresh parser, because a Beast parser handles a single message.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(state_->limits.max_header_bytes));
        // The largest limit until the request line tells which one applies (on_header).
        parser_->body_limit(std::max(state_->limits.max_body_bytes, state_->limits.max_upload_body_bytes));
        // The timeout covers the whole header read. On expiry on_header sees beast::error::timeout
        // and closes without answering.
        stream_.expires_after(state_->limits.read_timeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->on_header(ec);
                                });
    }

    void on_header(beast::error_code ec) {
        // closed_ is set by close or by an upgrade that handed the stream away; a late completion
        // must not touch the stream then.
        if (closed_) return;
        // The client left or went quiet before a request started, so the connection closes without
        // an answer.
        if (ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::operation_aborted || ec == beast::error::timeout ||
            ec == net::error::connection_reset) {
            return close();
        }
        // From here an answer will be written, so stop() lets this request finish.
        busy_ = true;
        if (ec == http::error::body_limit) return reject(413, "Payload too large");
        if (ec == http::error::header_limit) return reject(431, "Request header fields too large");
        if (ec) return reject(400, "Malformed HTTP request");

        const auto& request = parser_->get();
        const auto target = view(request.target());
        // The check sees the method and the still-encoded target up to '?'. For example, POST
        // /storage/v1/object/a?x=1 is checked as /storage/v1/object/a.
        const bool upload = state_->limits.is_upload &&
                            state_->limits.is_upload(view(request.method_string()), target.substr(0, target.find('?')));
        const std::size_t body_limit = upload ? std::max(state_->limits.max_body_bytes, state_->limits.max_upload_body_bytes)
                                              : state_->limits.max_body_bytes;
        // A declared length over the limit is refused before any body is read; for example, 10 MB
        // against a 1 MB limit gives 413 at once.
        if (const auto length = parser_->content_length(); length && *length > body_limit) {
            return reject(413, "Payload too large");
        }
        parser_->body_limit(body_limit);  // for chunked bodies, whose length is known only at the end
        const auto expect = view(request[http::field::expect]);
        if (!expect.empty()) {
            // Any other Expect value gets 417, while "100-Continue" in any letter case is
            // accepted.
            if (!iequals(expect, "100-continue")) return reject(417, "Unsupported Expect header");
            // Stored in a member so the response outlives the async write.
            continue_response_.emplace(http::status::continue_, request.version());
            stream_.expires_after(state_->limits.write_timeout);
            http::async_write(stream_, *continue_response_,
                              [self = shared_from_this()](beast::error_code write_ec, std::size_t) {
                                  if (write_ec) return self->close();
                                  self->read_body();
                              });
            return;
        }
        read_body();
    }

    void read_body() {
        // A request with no body, or whose body already arrived with the header, needs no further
        // read.
        if (parser_->is_done()) return handle();
        stream_.expires_after(state_->limits.read_timeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->on_body(ec);
                         });
    }

    void on_body(beast::error_code ec) {
        if (closed_) return;
        if (ec == http::error::body_limit) return reject(413, "Payload too large");
        // If the peer leaves or times out mid-body, the connection closes without an answer.
        if (ec == beast::error::timeout || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == net::error::eof) {
            return close();
        }
        if (ec) return reject(400, "Malformed HTTP request");
        handle();
    }

    void handle() {
        auto message = parser_->release();
        HttpRequest request;
        request.method = std::string(view(message.method_string()));
        const std::string_view target = view(message.target());
        const auto question = target.find('?');
        request.path = std::string(target.substr(0, question));
        // A target without '?' leaves the query empty; the '?' itself is never stored.
        if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
        request.headers.reserve(std::distance(message.begin(), message.end()));
        for (const auto& field : message) {
            // Names are lowercased as HttpRequest::header expects. Repeated fields keep their
            // order, so header() returns the first one.
            request.headers.emplace_back(lower(view(field.name_string())), std::string(view(field.value())));
        }
        request.body = std::move(message.body());

        const bool client_keeps_alive = message.keep_alive();
        if (request.path.empty() || (request.path.front() != '/' && request.path != "*")) {
            return send(state_->error_answer(400, "Malformed request target"), false, false, false);
        }
        // An upgrade is considered only when a hook is installed; otherwise even an upgrade
        // request goes to the normal handler.
        if (state_->upgrade && websocket::is_upgrade(message)) return upgrade(request, std::move(message));
        HttpAnswer answer;
        try {
            answer = state_->handler(request);
        } catch (const std::exception&) {
            // A handler exception becomes a 500 answer, and the connection may still stay open if
            // the client asked for that.
            answer = state_->error_answer(500, "Internal server error");
        }
        // Checked after the handler: a stop that began meanwhile closes this connection.
        send(std::move(answer), client_keeps_alive && !state_->stopping, request.method == "HEAD", false);
    }

    // Hands the connection to a WebSocket session, or answers the refusal and closes.
    void upgrade(const HttpRequest& request, http::request<http::string_body>&& message) {
        std::variant<HttpAnswer, std::shared_ptr<WebSocketHandler>> decision;
        try {
            decision = state_->upgrade(request);
        } catch (const std::exception&) {
            decision = state_->error_answer(500, "Internal server error");
        }
        if (auto* refused = std::get_if<HttpAnswer>(&decision)) return send(std::move(*refused), false, false, false);
        auto handler = std::get<std::shared_ptr<WebSocketHandler>>(std::move(decision));
        // A null handler, or a stop already under way, closes the connection without any answer.
        if (!handler || state_->stopping) return close();
        // From here the stream belongs to the WebSocket session; this object only winds down.
        closed_ = true;
        auto session = std::make_shared<WebSocketSession>(std::move(stream_), state_, std::move(message),
                                                          std::move(handler));
        state_->add(session);
        // The new session is added before this one is removed, so the map is never empty in
        // between and stop() cannot wake too early. The later remove in ~Session finds nothing to
        // erase.
        state_->remove(this);
        session->run();
    }

    void reject(int status, std::string_view message) {
        // Error answers always close the connection and linger to drain any body still being sent.
        send(state_->error_answer(status, message), false, false, true);
    }

    void send(HttpAnswer answer, bool keep_alive, bool head, bool linger) {
        response_.emplace();
        response_->version(11);
        response_->result(static_cast<unsigned>(answer.status));
        for (auto& [name, value] : answer.headers) response_->insert(name, value);
        // 204, 304 and 1xx answers get neither a body nor a Content-Length; other HEAD answers
        // drop the body and send Content-Length 0.
        const bool bodiless = answer.status == 204 || answer.status == 304 || answer.status < 200;
        if (head || bodiless) {
            if (!bodiless) response_->content_length(0);
        } else {
            response_->body() = std::move(answer.body);
            response_->prepare_payload();
        }
        response_->keep_alive(keep_alive);
        stream_.expires_after(state_->limits.write_timeout);
        http::async_write(stream_, *response_,
                          [self = shared_from_this(), keep_alive, linger](beast::error_code ec, std::size_t) {
                              // The response is released before choosing the next step.
                              self->response_.reset();
                              if (ec) return self->close();
                              if (linger) return self->linger();
                              if (!keep_alive) return self->close();
                              self->read_header();
                          });
    }

    // After an error answer the client may still be sending its body; read and discard it for a
    // short while so the client sees the answer instead of a reset connection.
    void linger() {
        beast::error_code ignored;
        // Shutting down only the send side gives the client end-of-stream after the answer while
        // its remaining body is still read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(linger_timeout);
        drain();
    }

    void drain() {
        stream_.async_read_some(net::buffer(drain_buffer_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    // Draining stops at the first error, including the client's
                                    // end-of-stream or the 5-second timeout, or after more than 64
                                    // MiB.
                                    if (ec || self->drained_ > linger_max_bytes) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        // Closing cancels pending operations; their handlers then see an error or closed_.
        stream_.close();
    }

    net::any_io_executor executor_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::shared_ptr<SharedState> state_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
    std::optional<http::response<http::empty_body>> continue_response_;
    std::array<char, 16 * 1024> drain_buffer_{};
    std::size_t drained_ = 0;
    bool busy_ = false;
    bool closed_ = false;
};

}  // namespace

class HttpServer::Impl {
public:
    // Stored without a lock, so it is set before serve() starts the threads that read it.
    void on_upgrade(UpgradeHandler handler) { state_->upgrade = std::move(handler); }

    Impl(Handler handler, ErrorAnswer error_answer, HttpLimits limits)
        : state_(std::make_shared<SharedState>()),
          acceptor_(net::make_strand(io_)),
          retry_timer_(acceptor_.get_executor()) {
        state_->handler = std::move(handler);
        state_->error_answer = std::move(error_answer);
        state_->limits = limits;
    }

    tcp::endpoint listen(unsigned short port) {
        // Only the loopback interface is bound. Port 0 lets the system choose, and local_endpoint
        // reports the port actually used.
        const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
        acceptor_.open(endpoint.protocol());
        close_on_exec(acceptor_.native_handle());
        acceptor_.set_option(net::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(net::socket_base::max_listen_connections);
        return acceptor_.local_endpoint();
    }

    void serve() {
        // Acts only once, and only after listen; any other call does nothing.
        if (!threads_.empty() || !acceptor_.is_open()) return;
        accept();
        unsigned count = state_->limits.threads;
        // A thread count of 0 means automatic: hardware_concurrency clamped to 2..4. For example,
        // 8 cores give 4 threads, and an unknown count (0) gives 2.
        if (count == 0) count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { io_.run(); });
    }

    void stop() {
        // Does nothing unless serve() started threads; afterwards threads_ is empty, so later
        // calls return at once.
        if (threads_.empty()) return;
        state_->stopping = true;
        // The acceptor is closed on its strand, not from this thread, so the close cannot race a
        // running accept callback.
        net::post(acceptor_.get_executor(), [this] {
            beast::error_code ignored;
            retry_timer_.cancel();
            acceptor_.close(ignored);
        });
        // Sessions are copied out under the lock and used outside it. Releasing the last reference
        // runs a destructor that takes the same mutex.
        std::vector<std::shared_ptr<Connection>> open;
        {
            std::lock_guard lock(state_->mutex);
            for (auto& [key, weak] : state_->sessions) {
                if (auto session = weak.lock()) open.push_back(std::move(session));
            }
        }
        for (auto& session : open) session->close_if_idle();
        open.clear();
        {
            std::unique_lock lock(state_->mutex);
            // Waits up to stop_grace for every session to unregister; the predicate also covers
            // spurious wakeups and a map that is already empty.
            state_->all_closed.wait_for(lock, state_->limits.stop_grace,
                                        [this] { return state_->sessions.empty(); });
        }
        // Whatever is still running after the grace period is cut off here.
        io_.stop();
        // Joining ensures no pool thread still runs handlers when stop returns.
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    // If the owner never called stop, destruction does it.
    ~Impl() { stop(); }

private:
    void accept() {
        acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
            // operation_aborted comes from stop closing the acceptor.
            if (ec == net::error::operation_aborted || state_->stopping) return;
            if (ec) {
                // Out of descriptors and the like: wait a little instead of spinning.
                retry_timer_.expires_after(std::chrono::milliseconds(50));
                retry_timer_.async_wait([this](beast::error_code wait_ec) {
                    if (!wait_ec && !state_->stopping) accept();
                });
                return;
            }
            close_on_exec(socket.native_handle());
            // make_strand above gives each socket its own strand, so handlers of one session never
            // run at the same time.
            auto session = std::make_shared<Session>(std::move(socket), state_);
            state_->add(session);
            session->run();
            // The next accept is queued at once, so accepting continues while this session runs.
            accept();
        });
    }

    net::io_context io_;
    std::shared_ptr<SharedState> state_;
    tcp::acceptor acceptor_;
    net::steady_timer retry_timer_;
    std::vector<std::thread> threads_;
};

HttpServer::HttpServer(Handler handler, ErrorAnswer error_answer, HttpLimits limits)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(error_answer), limits)) {}

HttpServer::~HttpServer() = default;

boost::asio::ip::tcp::endpoint HttpServer::listen(unsigned short port) { return impl_->listen(port); }

void HttpServer::on_upgrade(UpgradeHandler handler) { impl_->on_upgrade(std::move(handler)); }

void HttpServer::serve() { impl_->serve(); }

// Does listen and serve together, with no chance to install an upgrade hook in between.
boost::asio::ip::tcp::endpoint HttpServer::start(unsigned short port) {
    auto endpoint = impl_->listen(port);
    impl_->serve();
    return endpoint;
}

void HttpServer::stop() { impl_->stop(); }

}  // namespace domivel::dataservice
