// parse_rule RULE FILE: parses a file with one grammar rule and prints the tree text and the bytes
// consumed, or the offset of the failure.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/rule_runner.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: parse_rule RULE FILE\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "parse_rule: cannot read " << argv[2] << "\n";
    return 2;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  ostrel::testing::RuleRun run = ostrel::testing::run_rule(argv[1], text);
  if (!run.known) {
    std::cerr << "parse_rule: no rule named " << argv[1] << "\n";
    return 2;
  }
  std::cout << run.output;
  return run.parsed ? 0 : 1;
}
