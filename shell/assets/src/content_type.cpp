// Content types of the embedded files, chosen by extension.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "domivel/assets/request.hpp"

namespace domivel::assets {
namespace {

using namespace std::string_view_literals;

// Keys are lower-case; a file name without a dot (e.g. "_redirects") is matched whole, and a
// dotfile (".htaccess") by what follows its dot.
constexpr std::array kTypes{
    std::pair{"html"sv, "text/html"sv},
    std::pair{"htm"sv, "text/html"sv},
    std::pair{"js"sv, "text/javascript"sv},
    std::pair{"mjs"sv, "text/javascript"sv},
    std::pair{"css"sv, "text/css"sv},
    std::pair{"svg"sv, "image/svg+xml"sv},
    std::pair{"txt"sv, "text/plain"sv},
    std::pair{"md"sv, "text/markdown"sv},
    std::pair{"htaccess"sv, "text/plain"sv},
    std::pair{"_redirects"sv, "text/plain"sv},
    std::pair{"_headers"sv, "text/plain"sv},
    std::pair{"json"sv, "application/json"sv},
    std::pair{"map"sv, "application/json"sv},
    std::pair{"webmanifest"sv, "application/manifest+json"sv},
    std::pair{"xml"sv, "application/xml"sv},
    std::pair{"wasm"sv, "application/wasm"sv},
    std::pair{"pdf"sv, "application/pdf"sv},
    std::pair{"png"sv, "image/png"sv},
    std::pair{"jpg"sv, "image/jpeg"sv},
    std::pair{"jpeg"sv, "image/jpeg"sv},
    std::pair{"gif"sv, "image/gif"sv},
    std::pair{"webp"sv, "image/webp"sv},
    std::pair{"avif"sv, "image/avif"sv},
    std::pair{"ico"sv, "image/x-icon"sv},
    std::pair{"woff"sv, "font/woff"sv},
    std::pair{"woff2"sv, "font/woff2"sv},
    std::pair{"ttf"sv, "font/ttf"sv},
    std::pair{"otf"sv, "font/otf"sv},
};

}  // namespace

// Only the last path segment counts, so a dot in a folder name is ignored: for "/v1.2/README" the
// name is "README", which has no dot, and the whole name "readme" matches no key.
std::string_view content_type_for(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The last dot wins, so "/assets/index.js.map" gives "map" (application/json) and
  // "/archive.tar.zst" gives "zst", which has no key. ".htaccess" has its dot at 0 and gives
  // "htaccess". A name ending in "." gives an empty extension that matches nothing.
  const std::size_t dot = name.rfind('.');
  std::string extension{dot == std::string_view::npos ? name : name.substr(dot + 1)};
  // The copy is lower-cased so that ".HTML" finds the lower-case key "html". The lambda takes
  // unsigned char because std::tolower is undefined for negative char values.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  const auto* match = std::ranges::find(kTypes, std::string_view{extension},
                                        &std::pair<std::string_view, std::string_view>::first);
  // Both results view static literals, so they outlive the call. An empty path falls through to
  // the default here.
  return match == kTypes.end() ? "application/octet-stream"sv : match->second;
}

}  // namespace domivel::assets
