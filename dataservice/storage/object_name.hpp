// Object names in the storage bucket: which names are acceptable at all, and which a signed-in
// user may write. Names arrive percent-decoded; a name is also a relative file path under the
// bucket's folder, so anything that could leave that folder or confuse the file system is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace domivel::dataservice::storage {

inline constexpr std::size_t max_name_bytes = 1024;
inline constexpr std::size_t max_segment_bytes = 255;

// Why a name is refused, in words for the error body; nullopt when the name is acceptable.
// Refused: empty, absolute, containing "..", empty or hidden ("." first) segments, over the
// length limits, or a character outside letters (accents included), digits, space and
// - _ . ~ ( ) + , = @ with "/" between segments.
std::optional<std::string> name_problem(std::string_view name);

// Whether the signed-in user `user_id` may create `name`: only their own picture names,
// "avatars/<id>-…" and "logos/logo-<id>-…", one file deep.
bool user_may_write(std::string_view user_id, std::string_view name);

}  // namespace domivel::dataservice::storage
