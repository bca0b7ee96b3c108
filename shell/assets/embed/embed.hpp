// Build-time side of the embedded files: read a folder, compress it, build the perfect hash and
// write the C++ source that defines the table. Used by the domivel-embed program and its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domivel/assets/perfect_hash.hpp"

namespace domivel::embed {

struct InputFile {
  std::string path;  // "/" + path relative to the folder, with "/" separators
  std::string bytes;
};

// Every regular file below `root`, dotfiles included, sorted by path. Throws
// std::runtime_error when the folder is missing or a file cannot be read.
std::vector<InputFile> collect_files(const std::filesystem::path& root);

// Brotli at quality 11 (the slowest and smallest setting). Throws std::runtime_error on failure.
std::vector<unsigned char> brotli_compress(std::string_view bytes);

struct PerfectHashTables {
  std::vector<std::int32_t> displacements;
  std::vector<std::uint32_t> slots;  // slot -> index into the paths given to the builder

  assets::PerfectHash view() const noexcept { return {displacements, slots}; }
};

// Builds the hash over `paths` and checks that every path lands in its own slot. Throws
// std::runtime_error on duplicate paths or when no collision-free placement is found.
PerfectHashTables build_perfect_hash(std::span<const std::string> paths);

struct CompressedFile {
  std::string path;
  std::size_t raw_size;
  std::vector<unsigned char> compressed;
};

// True for a C++ name such as "domivel::assets::embedded_ui".
bool is_qualified_name(std::string_view name);

// Writes a source defining `const domivel::assets::AssetTable& <function_name>() noexcept`
// over `files` (sorted by path, the order `hash` was built in).
void write_table_source(std::ostream& out, std::span<const CompressedFile> files,
                        const PerfectHashTables& hash, std::string_view function_name);

}  // namespace domivel::embed
