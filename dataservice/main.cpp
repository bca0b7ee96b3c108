// domivel-dataservice: the local data service as a program of its own. Settings come from the
// environment; SIGTERM or SIGINT stop it cleanly.
#include "server/data_service.hpp"
#include "settings/settings.hpp"

#include <boost/system/system_error.hpp>

#include <csignal>
#include <exception>
#include <iostream>

#include <pthread.h>

int main() {
    using namespace domivel::dataservice;
    try {
        // Block the stop signals in every thread; the main thread waits for them below.
        sigset_t stop_signals;
        sigemptyset(&stop_signals);
        sigaddset(&stop_signals, SIGTERM);
        sigaddset(&stop_signals, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        Settings settings = settings_from_environment(process_environment());
        ensure_data_folder_and_secrets(settings);
        const auto port = settings.port;
        DataService service(std::move(settings));
        boost::asio::ip::tcp::endpoint endpoint;
        try {
            endpoint = service.start(port);
        } catch (const boost::system::system_error& error) {
            std::cerr << "domivel-dataservice: cannot listen on 127.0.0.1:" << port << ": "
                      << error.code().message() << std::endl;
            return 1;
        }
        std::cout << "Domivel data service listening on http://127.0.0.1:" << endpoint.port() << std::endl;

        int received = 0;
        sigwait(&stop_signals, &received);
        service.stop();
        return 0;
    } catch (const SettingsError& error) {
        std::cerr << "domivel-dataservice: " << error.what() << std::endl;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "domivel-dataservice: " << error.what() << std::endl;
        return 1;
    }
}
