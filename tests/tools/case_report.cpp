// case_report [CORPUS_DIR]: lists the grammar rules that no case of the corpus names as its rule, one
// per line in the order of the rule table, and how many there are on standard error.
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "framework/rule_table.hpp"
#include "tools/case_file.hpp"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: case_report [CORPUS_DIR]\n";
    return 2;
  }
  const std::filesystem::path dir = argc == 2 ? argv[1] : OSTREL_CORPUS_DIR;
  if (!std::filesystem::is_directory(dir)) {
    std::cerr << "case_report: no directory " << dir.string() << "\n";
    return 2;
  }
  std::set<std::string> named;
  for (const ostrel::testing::Case& c : ostrel::testing::load_cases(dir)) named.insert(c.rule);
  size_t without = 0, total = 0;
  for (const ostrel::parser::RuleEntry& e : ostrel::parser::rule_table()) {
    ++total;
    if (named.count(std::string(e.name))) continue;
    std::cout << e.name << "\n";
    ++without;
  }
  std::cerr << without << " of " << total << " rules have no case\n";
  return 0;
}
