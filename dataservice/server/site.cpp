/*
 * Serves embedded page files for GET or HEAD. It rebuilds the request target and resolves it
 * against the asset table. It returns nullopt for other methods or an unresolved target, and the
 * router then answers 404.
 */
#include "server/site.hpp"

#include <domivel/assets/request.hpp>

#include <string>

namespace domivel::dataservice {

std::optional<HttpAnswer> serve_site(const assets::AssetTable& table, const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
    std::string target = request.path;
    if (!request.query.empty()) target += "?" + request.query;
    auto served = assets::resolve_request(table, target);
    if (!served) return std::nullopt;

    HttpAnswer answer;
    answer.status = 200;
    answer.headers.emplace_back("Content-Type", std::string(served->content_type));
    // The page shell names hashed files; it must be fetched again after an upgrade.
    answer.headers.emplace_back("Cache-Control", served->path == "/index.html" ? "no-cache" : "max-age=3600");
    answer.body = std::move(served->body);
    return answer;
}

}  // namespace domivel::dataservice
