// Reads the folder to embed.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "embed.hpp"

namespace domivel::embed {
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact; checking bad() after the read catches an I/O failure that
// would otherwise end the iterator range early and give a short file.
std::string read_whole_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + file.string());
  return bytes;
}

}  // namespace

std::vector<InputFile> collect_files(const fs::path& root) {
  if (!fs::is_directory(root)) throw std::runtime_error(root.string() + " is not a folder");
  std::vector<InputFile> files;
  // Skips anything that is not a regular file; the path kept is "/" plus the path relative to root
  // with "/" separators, so root/js/app.js becomes /js/app.js.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({"/" + entry.path().lexically_relative(root).generic_string(),
                     read_whole_file(entry.path())});
  }
  // Sorting by path makes the result independent of directory iteration order, the order the hash
  // and table are later built in.
  std::ranges::sort(files, {}, &InputFile::path);
  return files;
}

}  // namespace domivel::embed
