// Minimal perfect hash over the embedded file paths ("hash and displace"). The generator builds
// the tables at build time; at run time a lookup costs two hashes and one path comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace domivel::assets {

// Seeded FNV-1a finished with the splitmix64 mixer, so that each seed behaves like an
// independent hash function. Stable across platforms: the generated tables depend on it.
constexpr std::uint64_t path_hash(std::string_view path, std::uint64_t seed) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (const char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

// n buckets and n slots for n paths. A path falls in bucket path_hash(path, 0) % n; that
// bucket's displacement d sends it to slot path_hash(path, d) % n when d >= 0, or straight to
// slot -d - 1 when d < 0. Each slot holds the index of one file.
struct PerfectHash {
  std::span<const std::int32_t> displacements;
  std::span<const std::uint32_t> slots;
};

// The slot a path lands in; nullopt for an empty or malformed table. Every path lands in some
// slot: the caller must compare the path stored there.
std::optional<std::size_t> slot_of(const PerfectHash& hash, std::string_view path) noexcept;

}  // namespace domivel::assets
