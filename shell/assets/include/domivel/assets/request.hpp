// Answers a request for an embedded file: the desktop shell passes its private scheme's URI
// path, the data service an HTTP request target. Unknown routes get the page shell, so the
// page's own router can handle them (e.g. "/reset-password").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domivel/assets/asset_table.hpp"

namespace domivel::assets {

// Content type by the file name's extension (case-insensitive), e.g. "text/javascript" for
// ".js"; "application/octet-stream" for unknown kinds.
std::string_view content_type_for(std::string_view path);

struct ServedAsset {
  std::string path;               // the embedded file that answers, e.g. "/index.html"
  std::string_view content_type;  // static text
  std::string body;               // decompressed bytes
};

// The file that answers `request_target` (which may carry "?query" and "#fragment"):
// exact path, then path + ".html", then path + "/index.html", then "/index.html".
// nullptr when none exists or the target has a malformed percent escape.
const EmbeddedFile* resolve_file(const AssetTable& table, std::string_view request_target);

// resolve_file, then the decompressed body and its content type; nullopt means "not found".
std::optional<ServedAsset> resolve_request(const AssetTable& table,
                                           std::string_view request_target);

}  // namespace domivel::assets
