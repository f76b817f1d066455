// parse_rule [--types] RULE FILE: parses a file with one grammar rule and prints the tree text (or with
// --types the types form) and the bytes consumed, or the offset of the failure. parse_rule --list prints
// the name of every rule.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/rule_table.hpp"
#include "tools/rule_runner.hpp"

namespace {

int usage() {
  std::cerr << "usage: parse_rule [--types] RULE FILE\n       parse_rule --list\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool types = false, list = false;
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--types") {
      types = true;
    } else if (a == "--list") {
      list = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (list) {
    if (!args.empty() || types) return usage();
    for (const ostrel::parser::RuleEntry& e : ostrel::parser::rule_table()) std::cout << e.name << "\n";
    return 0;
  }
  if (args.size() != 2) return usage();
  const std::string file(args[1]);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "parse_rule: cannot read " << file << "\n";
    return 2;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  ostrel::testing::RuleRun run = ostrel::testing::run_rule(args[0], text);
  if (!run.known) {
    std::cerr << "parse_rule: no rule named " << args[0] << "\n";
    return 2;
  }
  std::cout << (types ? run.types : run.output);
  return run.parsed ? 0 : 1;
}
