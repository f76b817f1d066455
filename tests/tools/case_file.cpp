// Reading the golden case files.
#include "tools/case_file.hpp"

#include <algorithm>
#include <fstream>

namespace ostrel::testing {

std::vector<Case> load_cases(const std::filesystem::path& dir) {
  std::vector<Case> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().extension() == ".case") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    // Lexically: the paths come from dir's own listing. (Resolving them on disk for every case made
    // each test process, which loads every case to register them, spend most of its start there.)
    const std::string file = path.lexically_relative(dir).string();
    std::ifstream in(path, std::ios::binary);
    std::string line;
    enum { None, Head, Input, Expect, Types } part = None;
    std::vector<std::string> lines;
    int n = 0;
    // Ends the section being read: the input without the line feed before the next section line.
    auto finish = [&] {
      std::string joined;
      for (size_t i = 0; i < lines.size(); ++i)
        joined += lines[i] + (part != Input || i + 1 < lines.size() ? "\n" : "");
      if (part == Input) cases.back().input = joined;
      if (part == Expect) cases.back().expect = joined;
      if (part == Types) cases.back().types = joined;
      lines.clear();
    };
    while (std::getline(in, line)) {
      ++n;
      if (line.rfind("=== ", 0) == 0) {
        finish();
        Case c;
        c.file = file;
        c.name = line.substr(4);
        c.line = n;
        cases.push_back(c);
        part = Head;
      } else if (part == None) {
        continue;  // comments before the first case
      } else if (line == "--- input") {
        finish();
        part = Input;
      } else if (line == "--- expect" && part == Input) {
        finish();
        part = Expect;
        cases.back().has_expect = true;
      } else if (line == "--- types" && (part == Input || part == Expect)) {
        finish();
        part = Types;
        cases.back().has_types = true;
      } else if (part == Head) {
        if (line.rfind("rule ", 0) == 0) cases.back().rule = line.substr(5);
        if (line.rfind("version ", 0) == 0) cases.back().version = line.substr(8);
      } else {
        lines.push_back(line);
      }
    }
    finish();
  }
  return cases;
}

}  // namespace ostrel::testing
