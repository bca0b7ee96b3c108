#include "local_service/embedded_service.hpp"

#include "local_service/port_probe.hpp"
#include "server/data_service.hpp"
#include "settings/settings.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>


#include <chrono>
#include <iostream>
#include <thread>

namespace domivel::desktop {
namespace {

using namespace std::chrono_literals;

constexpr auto probe_timeout = 2s;
// After losing the race for the port, how long the winner may take before it answers.
constexpr auto winner_grace = 5s;

std::string address(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

std::string port_taken(std::uint16_t port) {
  return "le port " + address(port) +
         " est occupé par un autre programme que le service de données Domivel";
}

}  // namespace

EmbeddedDataService::EmbeddedDataService(std::uint16_t port) : port_(port) {}

EmbeddedDataService::~EmbeddedDataService() {
  if (service_) service_->stop();
}

std::optional<std::string> EmbeddedDataService::use_running_service() {
  std::cerr << "Domivel : le service de données déjà actif sur http://" << address(port_)
            << " est utilisé" << std::endl;
  return std::nullopt;
}

std::optional<std::string> EmbeddedDataService::start() {
  if (service_) return std::nullopt;
  switch (probe_port(port_, probe_timeout)) {
    case PortHolder::domivel_service: return use_running_service();
    case PortHolder::something_else: return port_taken(port_);
    case PortHolder::nobody: break;
  }
  try {
    using namespace dataservice;
    Settings settings = settings_from_environment(process_environment());
    // The page is built against this port; a DOMIVEL_PORT meant for the standalone service
    // would leave it talking to nobody.
    settings.port = port_;
    ensure_data_folder_and_secrets(settings);
    auto service = std::make_unique<DataService>(std::move(settings));
    try {
      service->start(port_);
    } catch (const boost::system::system_error& error) {
      if (error.code() != boost::asio::error::address_in_use) throw;
      // Another start took the port between the probe and now: use it once it answers.
      service.reset();
      const auto deadline = std::chrono::steady_clock::now() + winner_grace;
      do {
        const PortHolder holder = probe_port(port_, probe_timeout);
        if (holder == PortHolder::domivel_service) return use_running_service();
        if (holder == PortHolder::something_else) break;
        std::this_thread::sleep_for(100ms);
      } while (std::chrono::steady_clock::now() < deadline);
      return port_taken(port_);
    }
    service_ = std::move(service);
    return std::nullopt;
  } catch (const std::exception& error) {
    return std::string("le service de données local n'a pas pu démarrer : ") + error.what();
  }
}

}  // namespace domivel::desktop
