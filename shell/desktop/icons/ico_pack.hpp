// Packs PNG images into one Windows icon file (.ico) whose entries stay PNG-compressed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace domivel::desktop::icons {

struct PngImage {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<unsigned char> bytes;
};

// Reads the size from a PNG's header; nullopt with `error` set if the bytes are not a PNG.
std::optional<PngImage> parse_png(std::vector<unsigned char> bytes, std::string& error);

// The .ico file: header, one directory entry per image (in the given order), then the PNGs.
// Refuses (nullopt, `error` set) no images, more than 65535, or a side outside 1…256.
std::optional<std::vector<unsigned char>> pack_ico(const std::vector<PngImage>& images,
                                                   std::string& error);

}  // namespace domivel::desktop::icons
