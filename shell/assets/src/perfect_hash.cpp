// Run-time side of the perfect hash: which slot a path lands in.
#include "domivel/assets/perfect_hash.hpp"

namespace domivel::assets {

std::optional<std::size_t> slot_of(const PerfectHash& hash, std::string_view path) noexcept {
  if (hash.displacements.empty() || hash.slots.empty()) return std::nullopt;
  const std::size_t bucket = path_hash(path, 0) % hash.displacements.size();
  const std::int64_t displacement = hash.displacements[bucket];
  if (displacement < 0) {
    const auto slot = static_cast<std::uint64_t>(-displacement - 1);
    if (slot >= hash.slots.size()) return std::nullopt;
    return static_cast<std::size_t>(slot);
  }
  return path_hash(path, static_cast<std::uint64_t>(displacement)) % hash.slots.size();
}

}  // namespace domivel::assets
