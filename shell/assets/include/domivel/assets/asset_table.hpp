// The table of embedded files: a read-only view over data that a generated source defines
// (or that a test builds). Files stay Brotli-compressed and are decompressed on each read.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "domivel/assets/perfect_hash.hpp"

namespace domivel::assets {

struct EmbeddedFile {
  std::string_view path;  // begins with "/", e.g. "/assets/index-62cf081a.js"
  std::size_t raw_size;   // size once decompressed
  std::span<const unsigned char> compressed;
};

class AssetTable {
 public:
  constexpr AssetTable() noexcept = default;
  // `files` sorted by path; `hash` built over exactly those paths, slots holding their indices.
  constexpr AssetTable(std::span<const EmbeddedFile> files, PerfectHash hash) noexcept
      : files_(files), hash_(hash) {}

  // Exact-path lookup (the path begins with "/"); nullptr when the table has no such file.
  const EmbeddedFile* find(std::string_view path) const noexcept;
  // The decompressed bytes of an exact path; nullopt when absent or when its data is corrupt.
  std::optional<std::string> read(std::string_view path) const;
  std::span<const EmbeddedFile> files() const noexcept { return files_; }
  const PerfectHash& perfect_hash() const noexcept { return hash_; }

 private:
  std::span<const EmbeddedFile> files_;
  PerfectHash hash_;
};

// Decompresses one file; nullopt unless its bytes are valid Brotli of exactly raw_size bytes.
std::optional<std::string> decompress(const EmbeddedFile& file);

}  // namespace domivel::assets
