// One HTTP request as the handlers see it, independent of the network library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace domivel::dataservice {

struct HttpRequest {
    std::string method;  // upper case, as sent: "GET", "POST"…
    std::string path;    // still percent-encoded, without the query
    std::string query;   // raw, without "?"; form-encoded
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;

    // The first value of a header; `name` must be lower case.
    std::optional<std::string_view> header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return std::string_view(value);
        }
        return std::nullopt;
    }
};

}  // namespace domivel::dataservice
