// The whole local data service in one object: database, sign-in, REST engine, gateway and HTTP
// server. The command-line program runs one; the desktop program can run one on its own
// threads (start, then stop when the window closes).
#pragma once

#include "settings/settings.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>

namespace domivel::dataservice {

class DataService {
public:
    // Opens (or creates) the database in the settings' data folder and applies the migrations.
    // The settings must hold both secrets (see ensure_data_folder_and_secrets).
    explicit DataService(Settings settings);
    ~DataService();
    DataService(const DataService&) = delete;
    DataService& operator=(const DataService&) = delete;

    // Listens on 127.0.0.1:`port` (0 = any free port) and returns the bound address.
    boost::asio::ip::tcp::endpoint start(std::uint16_t port);

    // Stops accepting, finishes the requests in flight and closes the connections. The database
    // closes when the object is destroyed.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace domivel::dataservice
