// The .ico container: header, directory entries and PNG payloads where Windows looks for them.
#include <gtest/gtest.h>

#include "ico_pack.hpp"

namespace domivel::desktop::icons {
namespace {

// A PNG signature and IHDR header of the given size, followed by `tail` payload bytes.
std::vector<unsigned char> png_bytes(std::uint32_t width, std::uint32_t height, std::size_t tail = 3) {
  // Sixteen bytes: the signature, the IHDR length 13 as a big-endian 32-bit value, then the chunk
  // type; width and height follow at bytes 16 and 20.
  std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
  // The 0xAB tail makes each image's size 24 + tail, so payload sizes differ between images.
  bytes.insert(bytes.end(), tail, 0xAB);
  return bytes;
}

// Reads a little-endian value of width bytes by folding from the highest byte down; bytes 03 00
// read as 3.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | b[at + static_cast<std::size_t>(i)];
  return value;
}

PngImage image(std::uint32_t side, std::size_t tail) {
  std::string error;
  // parse_png checks only the signature and IHDR, not the sides, so sides such as 0 or 257 still
  // parse and reach pack_ico's size check.
  return *parse_png(png_bytes(side, side, tail), error);
}

TEST(ParsePng, ReadsTheSizeFromTheHeader) {
  std::string error;
  const auto parsed = parse_png(png_bytes(48, 24), error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->width, 48u);
  EXPECT_EQ(parsed->height, 24u);
}

TEST(ParsePng, RefusesWhatIsNotAPng) {
  std::string error;
  auto truncated = png_bytes(16, 16, 0);
  // Twenty bytes end inside the height field, below the 24 parse_png needs.
  truncated.resize(20);
  auto no_ihdr = png_bytes(16, 16);
  // Byte 12 is the first letter of the chunk type.
  no_ihdr[12] = 'X';
  auto bad_signature = png_bytes(16, 16);
  bad_signature[1] = 'J';
  for (auto& bytes : {truncated, no_ihdr, bad_signature, std::vector<unsigned char>{}}) {
    error.clear();
    EXPECT_FALSE(parse_png(bytes, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PackIco, WritesDirectoryAndPayloadsInOrder) {
  // Payload sizes are 29, 31 and 35, so they start at offsets 54, 83 and 114 and the file is 149
  // bytes long.
  const std::vector<PngImage> images = {image(16, 5), image(32, 7), image(256, 11)};
  std::string error;
  const auto ico = pack_ico(images, error);
  ASSERT_TRUE(ico) << error;

  EXPECT_EQ(le(*ico, 0, 2), 0u);  // reserved
  EXPECT_EQ(le(*ico, 2, 2), 1u);  // icon
  EXPECT_EQ(le(*ico, 4, 2), 3u);
  std::size_t expected_offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::size_t entry = 6 + 16 * i;
    // A side of 256 is expected as 0 in the one-byte field.
    const unsigned side = images[i].width == 256 ? 0 : images[i].width;
    EXPECT_EQ((*ico)[entry], side);
    EXPECT_EQ((*ico)[entry + 1], side);
    EXPECT_EQ(le(*ico, entry + 4, 2), 1u);   // planes
    EXPECT_EQ(le(*ico, entry + 6, 2), 32u);  // bits per pixel
    EXPECT_EQ(le(*ico, entry + 8, 4), images[i].bytes.size());
    EXPECT_EQ(le(*ico, entry + 12, 4), expected_offset);
    EXPECT_TRUE(std::equal(images[i].bytes.begin(), images[i].bytes.end(),
                           ico->begin() + static_cast<std::ptrdiff_t>(expected_offset)));
    expected_offset += images[i].bytes.size();
  }
  // The file ends right after the last payload, with nothing after it.
  EXPECT_EQ(ico->size(), expected_offset);
}

TEST(PackIco, RefusesSizesAnIconCannotHold) {
  std::string error;
  EXPECT_FALSE(pack_ico({}, error));
  EXPECT_FALSE(pack_ico({image(257, 1)}, error));
  // The error names the refused size as width "x" height.
  EXPECT_NE(error.find("257x257"), std::string::npos);
  // A side of 0 is refused too; its error text is not checked.
  EXPECT_FALSE(pack_ico({image(0, 1)}, error));
}

}  // namespace
}  // namespace domivel::desktop::icons
