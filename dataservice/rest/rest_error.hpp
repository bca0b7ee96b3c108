// A request that cannot be answered with rows: carries PostgREST's error shape and status.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace domivel::dataservice::rest {

struct RestError : std::runtime_error {
    RestError(int status, std::string code, std::string message,
              std::optional<std::string> details = std::nullopt,
              std::optional<std::string> hint = std::nullopt)
        : std::runtime_error(message),
          status(status),
          code(std::move(code)),
          message(std::move(message)),
          details(std::move(details)),
          hint(std::move(hint)) {}

    int status;
    std::string code;
    std::string message;
    std::optional<std::string> details;
    std::optional<std::string> hint;
};

// Query-string syntax errors.
inline RestError parse_error(std::string message, std::optional<std::string> details = {}) {
    return RestError(400, "PGRST100", std::move(message), std::move(details));
}

}  // namespace domivel::dataservice::rest
