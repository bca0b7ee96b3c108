#include "core/http_answer.hpp"

#include <nlohmann/json.hpp>

namespace domivel::dataservice {

HttpAnswer HttpAnswer::rest_error(int status, std::string_view code, std::string_view message,
                                  std::string_view details, std::string_view hint) {
    auto text_or_null = [](std::string_view s) {
        return s.empty() ? nlohmann::json(nullptr) : nlohmann::json(std::string(s));
    };
    const nlohmann::json body = {
        {"code", std::string(code)},
        {"details", text_or_null(details)},
        {"hint", text_or_null(hint)},
        {"message", std::string(message)},
    };
    HttpAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    answer.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer;
}

}  // namespace domivel::dataservice
