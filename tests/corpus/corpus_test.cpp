// Runs every golden case under tests/corpus: a rule on an input, against the expected output.
//
// A .case file holds any number of cases:
//   === name of the case
//   rule RULE_NAME
//   version 1364-1995        (optional: a keyword version in force while the case runs)
//   --- input
//   the input text, every line up to "--- expect"; the line feed before "--- expect" is not part of it
//   --- expect
//   the expected tree text and "consumed N", or "failed at OFFSET"
// Lines before the first "===" that begin with "#" are comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/keywords.hpp"
#include "tools/rule_runner.hpp"

namespace ostrel::testing {
namespace {

struct Case {
  std::string file, name, rule, version, input, expect;
  int line = 0;
};

std::vector<Case> load_cases() {
  std::vector<Case> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(OSTREL_CORPUS_DIR)) {
    if (e.path().extension() == ".case") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    enum { None, Head, Input, Expect } part = None;
    std::vector<std::string> lines;
    int n = 0;
    auto finish = [&] {
      if (cases.empty() || part == None) return;
      std::string joined;
      for (size_t i = 0; i < lines.size(); ++i) joined += lines[i] + (part == Expect || i + 1 < lines.size() ? "\n" : "");
      (part == Input ? cases.back().input : cases.back().expect) = joined;
      lines.clear();
    };
    while (std::getline(in, line)) {
      ++n;
      if (line.rfind("=== ", 0) == 0) {
        finish();
        Case c;
        c.file = std::filesystem::relative(path, OSTREL_CORPUS_DIR).string();
        c.name = line.substr(4);
        c.line = n;
        cases.push_back(c);
        part = Head;
      } else if (part == None) {
        continue;  // comments before the first case
      } else if (line == "--- input") {
        part = Input;
      } else if (line == "--- expect") {
        finish();
        part = Expect;
      } else if (part == Head) {
        if (line.rfind("rule ", 0) == 0) cases.back().rule = line.substr(5);
        if (line.rfind("version ", 0) == 0) cases.back().version = line.substr(8);
      } else {
        lines.push_back(line);
      }
    }
    finish();
    part = None;
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << ":" << c.line << " " << c.name; }

class Corpus : public ::testing::TestWithParam<Case> {};

TEST_P(Corpus, Case) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + ": " + c.name);
  const std::vector<int> saved = parser::version_stack();
  if (!c.version.empty()) parser::push_version(c.version);
  RuleRun run = run_rule(c.rule, c.input);
  parser::version_stack() = saved;
  ASSERT_TRUE(run.known) << "no rule named " << c.rule;
  EXPECT_EQ(run.output, c.expect);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.file + "_" + std::to_string(info.param.line);
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, Corpus, ::testing::ValuesIn(load_cases()), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

}  // namespace
}  // namespace ostrel::testing
