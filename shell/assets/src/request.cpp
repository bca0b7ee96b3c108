// Request resolution: from a request target to the embedded file that answers it.
#include <optional>
#include <string>

#include "domivel/assets/request.hpp"

namespace domivel::assets {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes one byte; a '%' not followed by two hex digits makes the whole path invalid.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

constexpr std::string_view kIndex = "/index.html";

}  // namespace

const EmbeddedFile* resolve_file(const AssetTable& table, std::string_view request_target) {
  std::string_view target = request_target.substr(0, request_target.find_first_of("?#"));
  if (target.ends_with('/')) target.remove_suffix(1);
  std::optional<std::string> path = percent_decode(target);
  if (!path) return nullptr;
  if (path->empty()) return table.find(kIndex);
  // Table paths keep their leading "/"; a target without one names the same file.
  if (!path->starts_with('/')) path->insert(0, 1, '/');
  for (const std::string& candidate : {*path, *path + ".html", *path + "/index.html"}) {
    if (const EmbeddedFile* file = table.find(candidate)) return file;
  }
  return table.find(kIndex);
}

std::optional<ServedAsset> resolve_request(const AssetTable& table,
                                           std::string_view request_target) {
  const EmbeddedFile* file = resolve_file(table, request_target);
  if (file == nullptr) return std::nullopt;
  std::optional<std::string> body = decompress(*file);
  if (!body) return std::nullopt;
  return ServedAsset{std::string{file->path}, content_type_for(file->path), std::move(*body)};
}

}  // namespace domivel::assets
