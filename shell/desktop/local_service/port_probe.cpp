#include "local_service/port_probe.hpp"

#include "server/router.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <optional>

namespace domivel::desktop {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// A larger /health body makes the read fail, and the port then counts as something else.
constexpr std::size_t max_health_body = 4096;

bool answers_as_domivel(const http::response<http::string_body>& response) {
  if (response.result() != http::status::ok) return false;
  // Parsing without exceptions: malformed text yields a discarded value, which is not an object
  // and so is refused.
  const auto body = nlohmann::json::parse(response.body(), nullptr, false);
  if (!body.is_object()) return false;
  const auto service = body.find("service");
  const auto status = body.find("status");
  return service != body.end() && service->is_string() &&
         service->get<std::string>() == dataservice::service_name && status != body.end() &&
         status->is_string() && status->get<std::string>() == "ok";
}

}  // namespace

PortHolder probe_port(std::uint16_t port, std::chrono::milliseconds timeout) {
  net::io_context context;
  beast::tcp_stream stream(context);
  // Only the IPv4 loopback address is probed.
  const net::ip::tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);

  std::optional<PortHolder> holder;
  beast::flat_buffer buffer;
  http::request<http::empty_body> request(http::verb::get, "/health", 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::connection, "close");
  http::response_parser<http::string_body> parser;
  parser.body_limit(max_health_body);

  stream.expires_after(timeout);
  // The deadline set just above bounds connect, write and read together, not each one.
  stream.async_connect(endpoint, [&](beast::error_code ec) {
    if (ec) {
      // A refused connection means nothing listens; any other error, a timeout included, means the
      // port is held by something.
      holder = ec == net::error::connection_refused ? PortHolder::nobody : PortHolder::something_else;
      return;
    }
    http::async_write(stream, request, [&](beast::error_code write_ec, std::size_t) {
      if (write_ec) {
        holder = PortHolder::something_else;
        return;
      }
      http::async_read(stream, buffer, parser, [&](beast::error_code read_ec, std::size_t) {
        // A read error, a non-200 status or a body without both matching fields all give something
        // else.
        holder = !read_ec && answers_as_domivel(parser.get()) ? PortHolder::domivel_service
                                                               : PortHolder::something_else;
      });
    });
  });
  // Blocks this thread until the chain finishes or the deadline cancels it.
  context.run();
  return holder.value_or(PortHolder::something_else);
}

}  // namespace domivel::desktop
