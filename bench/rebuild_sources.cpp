// Preprocesses and parses one file, then makes every source file it read again from the text and its
// dropped pieces, with comments removed and kept, and says for each whether it came back byte for byte.
//
// usage: rebuild_sources [-i DIR]... FILE
// One line per source file read and mode: "ok PATH", "differs PATH BYTE" (the first byte that differs)
// or "incomplete PATH" (the pieces leave a byte out); then "parse ok" or "parse failed: MESSAGE".
// Exit status 0 when every file came back, 1 otherwise, 2 on a usage error or when preprocessing fails.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <ostrel/ostrel.hpp>

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "FILE:LINE:COL: message" of a failure.
std::string one_line(const std::filesystem::path& file, const ostrel::Error& error) {
  const ostrel::FailureReport r = ostrel::failure_report(file, error, read_file);
  std::string out = r.file.string();
  if (r.line != 0) out += ":" + std::to_string(r.line);
  if (r.offset) out += ":" + std::to_string(r.column);
  return out + ": " + r.message;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> include_paths;
  std::filesystem::path file;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-i" && k + 1 < argc) {
      include_paths.emplace_back(argv[++k]);
    } else if (file.empty() && !a.starts_with("-")) {
      file = a;
    } else {
      std::cerr << "usage: rebuild_sources [-i DIR]... FILE\n";
      return 2;
    }
  }
  if (file.empty()) {
    std::cerr << "usage: rebuild_sources [-i DIR]... FILE\n";
    return 2;
  }
  int status = 0;
  for (const bool keep : {false, true}) {
    ostrel::Options options;
    options.keep_comments = keep;
    const ostrel::Expected<ostrel::Preprocessed> pre = ostrel::preprocess(file, {}, include_paths, options);
    if (!pre) {
      std::cout << "preprocess failed: " << one_line(file, pre.error()) << "\n";
      return 2;
    }
    const ostrel::PreprocessedText& text = pre.value().text;
    for (size_t s = 0; s < text.source_count(); ++s) {
      const std::string path = text.source_path(s).string();
      const std::optional<std::string> rebuilt = text.rebuild(s);
      const std::string disk = read_file(text.source_path(s));
      if (!rebuilt) {
        std::cout << "incomplete " << path << "\n";
        status = 1;
      } else if (*rebuilt != disk) {
        size_t i = 0;
        while (i < rebuilt->size() && i < disk.size() && (*rebuilt)[i] == disk[i]) ++i;
        std::cout << "differs " << path << " " << i << "\n";
        status = 1;
      } else {
        std::cout << "ok " << path << "\n";
      }
    }
    if (keep) {
      // The unit parsed as kestle parses it with comments kept.
      const ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle(file, {}, include_paths, options);
      if (parsed) {
        std::cout << "parse ok\n";
      } else {
        std::cout << "parse failed: " << one_line(file, parsed.error()) << "\n";
      }
    }
  }
  return status;
}
