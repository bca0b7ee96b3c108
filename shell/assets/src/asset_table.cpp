// Lookup and decompression of embedded files.
#include "domivel/assets/asset_table.hpp"

#include <brotli/decode.h>

namespace domivel::assets {

const EmbeddedFile* AssetTable::find(std::string_view path) const noexcept {
  const auto slot = slot_of(hash_, path);
  if (!slot) return nullptr;
  const std::size_t index = hash_.slots[*slot];
  if (index >= files_.size()) return nullptr;
  const EmbeddedFile& file = files_[index];
  return file.path == path ? &file : nullptr;
}

std::optional<std::string> AssetTable::read(std::string_view path) const {
  const EmbeddedFile* file = find(path);
  if (file == nullptr) return std::nullopt;
  return decompress(*file);
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.raw_size, '\0');
  std::size_t decoded_size = out.size();
  // The one-shot decoder fails when the output would not fit, so a file that decodes to more
  // than raw_size bytes is refused too.
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      file.compressed.size(), file.compressed.data(), &decoded_size,
      reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.raw_size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace domivel::assets
