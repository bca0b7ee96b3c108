// A finished HTTP answer produced by one of the service's handlers (REST, auth, storage…);
// the server adds the gateway headers (CORS) and writes it out.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace domivel::dataservice {

struct HttpAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. Content-Type, Content-Range
    std::string body;

    // A JSON error in the PostgREST shape {code, message, details, hint}.
    static HttpAnswer rest_error(int status, std::string_view code, std::string_view message,
                                 std::string_view details = {}, std::string_view hint = {});
};

}  // namespace domivel::dataservice
