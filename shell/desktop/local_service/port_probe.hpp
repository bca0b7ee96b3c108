// Who holds a port on 127.0.0.1: nobody, a Domivel data service (its /health says so), or
// something else.
#pragma once

#include <chrono>
#include <cstdint>

namespace domivel::desktop {

enum class PortHolder { nobody, domivel_service, something_else };

// Connects and asks GET /health. A listener that does not answer as ours within `timeout`
// (silence, another protocol, another program's page) counts as something else.
PortHolder probe_port(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace domivel::desktop
