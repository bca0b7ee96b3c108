// domivel-embed: turns a folder (the page's build output) into a C++ source that defines an
// AssetTable over its files, Brotli-compressed, with a perfect hash checked here at build time.
//   domivel-embed <folder> <output.cpp> <function> [<label>]
// <function> is the qualified name to define, e.g. domivel::assets::embedded_ui.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "embed.hpp"

namespace {
namespace fs = std::filesystem;
using namespace domivel::embed;

// Through a temporary file, so that a failed run never leaves half a source behind.
void write_file(const fs::path& target, const std::string& text) {
  fs::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, target);
}

void run(const fs::path& folder, const fs::path& output, std::string_view function,
         std::string_view label) {
  if (!is_qualified_name(function)) {
    throw std::runtime_error("not a C++ function name: " + std::string{function});
  }
  const std::vector<InputFile> inputs = collect_files(folder);
  if (inputs.empty()) {
    throw std::runtime_error(folder.string() + " holds no files; is the page built?");
  }

  std::vector<CompressedFile> files;
  std::vector<std::string> paths;
  std::size_t raw_total = 0;
  std::size_t compressed_total = 0;
  for (const InputFile& input : inputs) {
    files.push_back({input.path, input.bytes.size(), brotli_compress(input.bytes)});
    paths.push_back(input.path);
    raw_total += files.back().raw_size;
    compressed_total += files.back().compressed.size();
  }
  const PerfectHashTables hash = build_perfect_hash(paths);

  std::ostringstream source;
  write_table_source(source, files, hash, function);
  write_file(output, source.str());
  std::cout << label << ": " << files.size() << " files, " << raw_total << " bytes \u2192 "
            << compressed_total << " bytes Brotli\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::cerr << "usage: domivel-embed <folder> <output.cpp> <function> [<label>]\n";
    return 2;
  }
  try {
    run(argv[1], argv[2], argv[3], argc == 5 ? argv[4] : "Embedded UI");
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "domivel-embed: " << error.what() << '\n';
    return 1;
  }
}
