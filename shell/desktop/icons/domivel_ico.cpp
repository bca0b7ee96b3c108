// domivel-ico: packs PNG files into one .ico file.
//   domivel-ico OUTPUT.ico INPUT.png...
#include <fstream>
#include <iostream>
#include <iterator>

#include "ico_pack.hpp"

namespace {

// Reads the whole file as raw bytes. It fails only when the file cannot be opened.
std::optional<std::vector<unsigned char>> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  using namespace domivel::desktop::icons;
  // Needs an output and at least one input. Usage errors exit with 2, and every other failure
  // exits with 1.
  if (argc < 3) {
    std::cerr << "usage: domivel-ico OUTPUT.ico INPUT.png...\n";
    return 2;
  }
  std::vector<PngImage> images;
  std::string error;
  for (int i = 2; i < argc; ++i) {
    auto bytes = read_file(argv[i]);
    if (!bytes) {
      std::cerr << "domivel-ico: cannot read " << argv[i] << "\n";
      return 1;
    }
    auto image = parse_png(std::move(*bytes), error);
    if (!image) {
      std::cerr << "domivel-ico: " << argv[i] << ": " << error << "\n";
      return 1;
    }
    images.push_back(std::move(*image));
  }
  const auto ico = pack_ico(images, error);
  if (!ico) {
    std::cerr << "domivel-ico: " << error << "\n";
    return 1;
  }
  // The output is opened and truncated only after all inputs parse and packing succeeds, so a bad
  // input leaves any existing file untouched.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(ico->data()), static_cast<std::streamsize>(ico->size()));
  // A failed open makes the write fail too, so this one check reports either problem.
  if (!out.flush()) {
    std::cerr << "domivel-ico: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
