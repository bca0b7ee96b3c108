#include "server/http_server.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace domivel::dataservice {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::chrono::seconds linger_timeout{5};
constexpr std::size_t linger_max_bytes = 64 * 1024 * 1024;

class Session;

// What the acceptor and every connection share. Sessions keep it alive through shared_ptr, so
// a session finishing late never touches a destroyed server.
struct SharedState {
    HttpServer::Handler handler;
    HttpServer::ErrorAnswer error_answer;
    HttpLimits limits;
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::condition_variable all_closed;
    std::unordered_map<const Session*, std::weak_ptr<Session>> sessions;

    void add(const std::shared_ptr<Session>& session) {
        std::lock_guard lock(mutex);
        sessions.emplace(session.get(), session);
    }
    void remove(const Session* session) {
        std::lock_guard lock(mutex);
        sessions.erase(session);
        if (sessions.empty()) all_closed.notify_all();
    }
};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// Beast of this Boost version has its own string_view type.
std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, std::shared_ptr<SharedState> state)
        : stream_(std::move(socket)), state_(std::move(state)) {}

    ~Session() { state_->remove(this); }

    void run() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
    }

    // Called on stop: connections waiting for a request are closed; a request being read,
    // handled or answered finishes first (its answer then says "Connection: close").
    void close_if_idle() {
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->busy_) self->close();
        });
    }

private:
    void read_header() {
        busy_ = false;
        if (state_->stopping) return close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(state_->limits.max_header_bytes));
        parser_->body_limit(state_->limits.max_body_bytes);
        stream_.expires_after(state_->limits.read_timeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->on_header(ec);
                                });
    }

    void on_header(beast::error_code ec) {
        if (closed_) return;
        if (ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::operation_aborted || ec == beast::error::timeout ||
            ec == net::error::connection_reset) {
            return close();
        }
        busy_ = true;
        if (ec == http::error::body_limit) return reject(413, "Payload too large: the limit is 1 MB");
        if (ec == http::error::header_limit) return reject(431, "Request header fields too large");
        if (ec) return reject(400, "Malformed HTTP request");

        const auto& request = parser_->get();
        const auto expect = view(request[http::field::expect]);
        if (!expect.empty()) {
            if (!iequals(expect, "100-continue")) return reject(417, "Unsupported Expect header");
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
        if (parser_->is_done()) return handle();
        stream_.expires_after(state_->limits.read_timeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->on_body(ec);
                         });
    }

    void on_body(beast::error_code ec) {
        if (closed_) return;
        if (ec == http::error::body_limit) return reject(413, "Payload too large: the limit is 1 MB");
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
        if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
        request.headers.reserve(std::distance(message.begin(), message.end()));
        for (const auto& field : message) {
            request.headers.emplace_back(lower(view(field.name_string())), std::string(view(field.value())));
        }
        request.body = std::move(message.body());

        const bool client_keeps_alive = message.keep_alive();
        if (request.path.empty() || (request.path.front() != '/' && request.path != "*")) {
            return send(state_->error_answer(400, "Malformed request target"), false, false, false);
        }
        // WebSocket upgrades (the realtime change feed) will be taken over here, before the
        // request reaches the plain request/answer handler.
        HttpAnswer answer;
        try {
            answer = state_->handler(request);
        } catch (const std::exception&) {
            answer = state_->error_answer(500, "Internal server error");
        }
        // Checked after the handler: a stop that began meanwhile closes this connection.
        send(std::move(answer), client_keeps_alive && !state_->stopping, request.method == "HEAD", false);
    }

    void reject(int status, std::string_view message) {
        send(state_->error_answer(status, message), false, false, true);
    }

    void send(HttpAnswer answer, bool keep_alive, bool head, bool linger) {
        response_.emplace();
        response_->version(11);
        response_->result(static_cast<unsigned>(answer.status));
        for (auto& [name, value] : answer.headers) response_->insert(name, value);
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
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(linger_timeout);
        drain();
    }

    void drain() {
        stream_.async_read_some(net::buffer(drain_buffer_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > linger_max_bytes) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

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
    Impl(Handler handler, ErrorAnswer error_answer, HttpLimits limits)
        : state_(std::make_shared<SharedState>()),
          acceptor_(net::make_strand(io_)),
          retry_timer_(acceptor_.get_executor()) {
        state_->handler = std::move(handler);
        state_->error_answer = std::move(error_answer);
        state_->limits = limits;
    }

    tcp::endpoint listen(unsigned short port) {
        const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(net::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(net::socket_base::max_listen_connections);
        return acceptor_.local_endpoint();
    }

    void serve() {
        if (!threads_.empty() || !acceptor_.is_open()) return;
        accept();
        unsigned count = state_->limits.threads;
        if (count == 0) count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { io_.run(); });
    }

    void stop() {
        if (threads_.empty()) return;
        state_->stopping = true;
        net::post(acceptor_.get_executor(), [this] {
            beast::error_code ignored;
            retry_timer_.cancel();
            acceptor_.close(ignored);
        });
        std::vector<std::shared_ptr<Session>> open;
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
            state_->all_closed.wait_for(lock, state_->limits.stop_grace,
                                        [this] { return state_->sessions.empty(); });
        }
        // Whatever is still running after the grace period is cut off here.
        io_.stop();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    ~Impl() { stop(); }

private:
    void accept() {
        acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || state_->stopping) return;
            if (ec) {
                // Out of descriptors and the like: wait a little instead of spinning.
                retry_timer_.expires_after(std::chrono::milliseconds(50));
                retry_timer_.async_wait([this](beast::error_code wait_ec) {
                    if (!wait_ec && !state_->stopping) accept();
                });
                return;
            }
            auto session = std::make_shared<Session>(std::move(socket), state_);
            state_->add(session);
            session->run();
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

void HttpServer::serve() { impl_->serve(); }

boost::asio::ip::tcp::endpoint HttpServer::start(unsigned short port) {
    auto endpoint = impl_->listen(port);
    impl_->serve();
    return endpoint;
}

void HttpServer::stop() { impl_->stop(); }

}  // namespace domivel::dataservice
