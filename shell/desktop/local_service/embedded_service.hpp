// The offline build's data service: started in this process on the port the page is built
// against, with the standalone service's settings, data folder and secrets; or, when another
// Domivel already serves that port, that one is used as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace domivel::dataservice {
class DataService;
}

namespace domivel::desktop {

class EmbeddedDataService {
 public:
  explicit EmbeddedDataService(std::uint16_t port);
  ~EmbeddedDataService();  // stops the service when this process runs it
  EmbeddedDataService(const EmbeddedDataService&) = delete;
  EmbeddedDataService& operator=(const EmbeddedDataService&) = delete;

  // Makes sure a Domivel data service answers on the port. Returns why none can, for the
  // program's fatal message, or nothing.
  std::optional<std::string> start();

 private:
  std::optional<std::string> use_running_service();

  std::uint16_t port_;
  std::unique_ptr<dataservice::DataService> service_;
};

}  // namespace domivel::desktop
