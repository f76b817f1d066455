// Reading the golden case files of tests/corpus (the format is described in corpus/corpus_test.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {

struct Case {
  std::string file;  // relative to the corpus directory
  int line = 0;      // of the "===" line
  std::string name, rule, version, input;
  bool has_expect = false, has_types = false;
  std::string expect, types;  // each line with its line feed
};

// Every case of every .case file below dir, the files in name order.
std::vector<Case> load_cases(const std::filesystem::path& dir);

}  // namespace ostrel::testing
