// ICO container writing (PNG entries, as Windows Vista and later read them).
#include "ico_pack.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace domivel::desktop::icons {
namespace {

// The eight bytes every PNG starts with; parse_png compares the first eight input bytes against
// them.
constexpr std::array<unsigned char, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Three 16-bit fields: reserved, type and image count, as written by the first three put_le16
// calls in pack_ico.
constexpr std::size_t ico_header_size = 6;
// Per image: four single bytes (width, height, palette, reserved), two 16-bit fields and two
// 32-bit fields (size, offset), 4 + 4 + 8 = 16.
constexpr std::size_t ico_entry_size = 16;

// PNG stores integers big-endian; the caller must have checked that at + 3 is inside bytes.
std::uint32_t read_be32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// ICO fields are little-endian, so the low byte goes first.
void put_le16(std::vector<unsigned char>& out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put_le32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

std::optional<PngImage> parse_png(std::vector<unsigned char> bytes, std::string& error) {
  // Signature, then the IHDR chunk: length (4), type (4), width (4), height (4).
  constexpr std::size_t ihdr_end = 8 + 4 + 4 + 8;
  // The size check comes first because std::equal reads eight bytes from the input unchecked;
  // ihdr_end is 24.
  if (bytes.size() < ihdr_end || !std::equal(png_signature.begin(), png_signature.end(), bytes.begin())) {
    error = "not a PNG image";
    return std::nullopt;
  }
  // Bytes 8 to 11 hold the chunk length, which is not checked; 12 to 15 hold the chunk type.
  if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
    error = "PNG image without IHDR header";
    return std::nullopt;
  }
  // Width sits at bytes 16 to 19 and height at 20 to 23, both inside the 24 bytes checked above.
  const std::uint32_t width = read_be32(bytes, 16);
  const std::uint32_t height = read_be32(bytes, 20);
  return PngImage{width, height, std::move(bytes)};
}

std::optional<std::vector<unsigned char>> pack_ico(const std::vector<PngImage>& images,
                                                   std::string& error) {
  // The count is written as a 16-bit field, so 65535 is the most one file can list.
  if (images.empty() || images.size() > std::numeric_limits<std::uint16_t>::max()) {
    error = "an icon needs between 1 and 65535 images";
    return std::nullopt;
  }
  // The first payload starts after the header and every entry, for example 6 + 16 × 3 = 54 for
  // three images.
  std::size_t offset = ico_header_size + ico_entry_size * images.size();
  std::size_t total = offset;
  for (const PngImage& image : images) {
    // Every image is checked before anything is written, so a refusal returns no partial file.
    if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256) {
      error = "icon images must be 1 to 256 pixels a side, got " + std::to_string(image.width) +
              "x" + std::to_string(image.height);
      return std::nullopt;
    }
    total += image.bytes.size();
  }
  // Sizes and offsets are 32-bit fields; total is at least every size and offset, so the casts
  // below cannot truncate.
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    error = "icon images too large for one file";
    return std::nullopt;
  }

  std::vector<unsigned char> out;
  out.reserve(total);
  put_le16(out, 0);  // reserved
  put_le16(out, 1);  // type: icon
  put_le16(out, static_cast<std::uint16_t>(images.size()));
  for (const PngImage& image : images) {
    // A side of 256 is written as 0.
    out.push_back(static_cast<unsigned char>(image.width == 256 ? 0 : image.width));
    out.push_back(static_cast<unsigned char>(image.height == 256 ? 0 : image.height));
    out.push_back(0);   // palette size: none
    out.push_back(0);   // reserved
    put_le16(out, 1);   // colour planes
    put_le16(out, 32);  // bits per pixel
    put_le32(out, static_cast<std::uint32_t>(image.bytes.size()));
    put_le32(out, static_cast<std::uint32_t>(offset));
    // Each entry points just past the previous payload, which holds only because payloads are
    // appended below in this same order.
    offset += image.bytes.size();
  }
  for (const PngImage& image : images) out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  return out;
}

}  // namespace domivel::desktop::icons
