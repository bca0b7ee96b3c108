// Brotli compression of one file.
#include <brotli/encode.h>

#include <stdexcept>

#include "embed.hpp"

namespace domivel::embed {

std::vector<unsigned char> brotli_compress(std::string_view bytes) {
  // BrotliEncoderMaxCompressedSize returns 0 when the input is too large to have a bound, so an
  // empty buffer means the file is refused.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()));
  if (out.empty()) throw std::runtime_error("file too large to compress");
  std::size_t out_size = out.size();
  // out_size goes in as the buffer's capacity and comes back as the number of bytes written, to
  // which out is then trimmed.
  const BROTLI_BOOL ok = BrotliEncoderCompress(
      BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
      reinterpret_cast<const std::uint8_t*>(bytes.data()), &out_size, out.data());
  if (ok != BROTLI_TRUE) throw std::runtime_error("Brotli compression failed");
  out.resize(out_size);
  return out;
}

}  // namespace domivel::embed
