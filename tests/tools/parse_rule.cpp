// parse_rule [--types] [--trace] RULE FILE: parses a file with one grammar rule and prints the tree text
// (or with --types the types form) and the bytes consumed, or the offset of the failure's report and the
// furthest token refusal with what was tried there; --trace also
// writes every rule entered, left or found in the memo table to standard error. parse_rule --list prints
// the name of every rule.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/memo.hpp"
#include "framework/rule_table.hpp"
#include "framework/trace.hpp"
#include "tools/rule_runner.hpp"

namespace {

using ostrel::parser::RuleId;

// One line per event, indented two blanks per rule entered and not yet left:
//   expression @0
//     primary @0 ok +1
//     expression_binary @0 fail @2
//     identifier @0 hit node +1
class PrintedTrace : public ostrel::parser::TraceSink {
 public:
  explicit PrintedTrace(std::ostream& out) : out_(out) {}
  void enter(RuleId id, uint64_t offset) override {
    line(id, offset) << "\n";
    ++depth_;
  }
  void leave_ok(RuleId id, uint64_t offset, uint64_t length) override {
    --depth_;
    line(id, offset) << " ok +" << length << "\n";
  }
  void leave_fail(RuleId id, uint64_t offset, uint64_t failure_offset) override {
    --depth_;
    line(id, offset) << " fail @" << failure_offset << "\n";
  }
  void hit(RuleId id, uint64_t offset, bool node, uint64_t length) override {
    if (node) {
      line(id, offset) << " hit node +" << length << "\n";
    } else {
      line(id, offset) << " hit fail\n";
    }
  }

 private:
  std::ostream& line(RuleId id, uint64_t offset) {
    return out_ << std::string(2 * depth_, ' ') << ostrel::parser::rule_key_text(id) << " @" << offset;
  }
  std::ostream& out_;
  size_t depth_ = 0;
};

int usage() {
  std::cerr << "usage: parse_rule [--types] [--trace] RULE FILE\n       parse_rule --list\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool types = false, trace = false, list = false;
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--types") {
      types = true;
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "--list") {
      list = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (list) {
    if (!args.empty() || types || trace) return usage();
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
  PrintedTrace printed(std::clog);  // clog: standard error, buffered
  ostrel::parser::TraceScope scope(trace ? &printed : nullptr);
  ostrel::testing::RuleRun run =
      ostrel::testing::run_rule(args[0], text, types ? ostrel::testing::kTypes : ostrel::testing::kTreeText);
  if (!run.known) {
    std::cerr << "parse_rule: no rule named " << args[0] << "\n";
    return 2;
  }
  std::clog.flush();
  std::cout << (types ? run.types : run.output) << run.furthest;
  return run.parsed ? 0 : 1;
}
