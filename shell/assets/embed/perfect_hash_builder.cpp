// Places every path in its own slot: buckets with several paths first, each trying seeds
// until its paths land in distinct free slots; single paths then fill the remaining slots.
#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "embed.hpp"

namespace domivel::embed {
namespace {

constexpr std::uint32_t kMaxDisplacement = 1U << 24;
constexpr std::uint32_t kFree = std::numeric_limits<std::uint32_t>::max();

void check_unique(std::span<const std::string> paths) {
  std::vector<std::string_view> sorted(paths.begin(), paths.end());
  std::ranges::sort(sorted);
  if (const auto dup = std::ranges::adjacent_find(sorted); dup != sorted.end()) {
    throw std::runtime_error("duplicate path " + std::string{*dup});
  }
}

// A seed that sends every path of the bucket to a distinct free slot.
std::uint32_t find_displacement(std::span<const std::string> paths,
                                const std::vector<std::uint32_t>& bucket,
                                const std::vector<std::uint32_t>& slots,
                                std::vector<std::size_t>& chosen) {
  const std::size_t n = slots.size();
  for (std::uint32_t seed = 1; seed < kMaxDisplacement; ++seed) {
    chosen.clear();
    for (const std::uint32_t index : bucket) {
      const std::size_t slot = assets::path_hash(paths[index], seed) % n;
      if (slots[slot] != kFree || std::ranges::find(chosen, slot) != chosen.end()) break;
      chosen.push_back(slot);
    }
    if (chosen.size() == bucket.size()) return seed;
  }
  throw std::runtime_error("no collision-free perfect hash found");
}

}  // namespace

PerfectHashTables build_perfect_hash(std::span<const std::string> paths) {
  const std::size_t n = paths.size();
  if (n == 0) return {};
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::runtime_error("too many files");
  }
  check_unique(paths);

  std::vector<std::vector<std::uint32_t>> buckets(n);
  for (std::uint32_t i = 0; i < n; ++i) buckets[assets::path_hash(paths[i], 0) % n].push_back(i);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, std::greater{}, [&](std::size_t b) { return buckets[b].size(); });

  PerfectHashTables tables{std::vector<std::int32_t>(n, 0), std::vector<std::uint32_t>(n, kFree)};
  std::vector<std::size_t> chosen;
  std::size_t next_free = 0;
  for (const std::size_t b : order) {
    const std::vector<std::uint32_t>& bucket = buckets[b];
    if (bucket.size() > 1) {
      const std::uint32_t seed = find_displacement(paths, bucket, tables.slots, chosen);
      tables.displacements[b] = static_cast<std::int32_t>(seed);
      for (std::size_t k = 0; k < bucket.size(); ++k) tables.slots[chosen[k]] = bucket[k];
    } else if (bucket.size() == 1) {
      while (tables.slots[next_free] != kFree) ++next_free;
      tables.displacements[b] = -static_cast<std::int32_t>(next_free) - 1;
      tables.slots[next_free] = bucket.front();
    }
  }

  // The check the build relies on: each path reaches the slot that holds its own index.
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto slot = assets::slot_of(tables.view(), paths[i]);
    if (!slot || tables.slots[*slot] != i) {
      throw std::runtime_error("perfect hash collision on " + paths[i]);
    }
  }
  return tables;
}

}  // namespace domivel::embed
