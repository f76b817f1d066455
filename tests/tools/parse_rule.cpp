// parse_rule [--types] [--trace] RULE FILE: parses a file with one grammar rule and prints the tree text
// (or with --types the types form) and the bytes consumed, or the offset of the failure's report and the
// furthest token refusal with what was tried there; --trace also
// writes every rule entered, left or found in the memo table to standard error. parse_rule --list prints
// the name of every rule, parse_rule --keywords [VERSION] the reserved words of a keyword version,
// parse_rule --batch [--version VERSION] RULE parses many texts read from standard input, each ended by a
// line "%%" (or by the end of the input), and prints one line for each; a line "%% NAME" between texts
// makes NAME the rule of the texts after it. parse_rule --corpus DIR [FIRST] runs every golden case below
// DIR (from the FIRST-th, counting from 0) and prints, for each, its name before it runs, then its outcome
// and, after a failure, the whole report.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/keywords.hpp"
#include "framework/memo.hpp"
#include "framework/rule_table.hpp"
#include "framework/trace.hpp"
#include "tools/case_file.hpp"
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
  std::cerr << "usage: parse_rule [--types] [--trace] RULE FILE\n       parse_rule --list\n"
               "       parse_rule --keywords [VERSION]\n       parse_rule --batch [--version VERSION] RULE\n"
               "       parse_rule --corpus DIR [FIRST]\n";
  return 2;
}

// A text of the batch and the rule that parses it.
struct BatchText {
  std::string rule;
  std::string text;
};

// The texts of standard input, each ended by a line that holds "%%" alone or by the end of the input
// (where an empty last text is no text). The line feed before a "%%" line ends the line, not the text.
// A line "%% NAME" where no text is open sets the rule of the texts after it.
std::vector<BatchText> batch_texts(std::istream& in, std::string_view first_rule) {
  std::vector<BatchText> texts;
  std::string rule(first_rule), text, line;
  bool open = false;
  while (std::getline(in, line)) {
    const bool last = in.eof();  // the line had no line feed after it
    if (line == "%%") {
      if (!text.empty()) text.pop_back();  // the line feed that ends the last line
      texts.push_back({rule, std::move(text)});
      text.clear();
      open = false;
      continue;
    }
    if (!open && line.starts_with("%% ")) {
      rule = line.substr(3);
      continue;
    }
    text += line;
    if (!last) text += '\n';
    open = true;
  }
  if (open) texts.push_back({rule, std::move(text)});
  return texts;
}

// One line for each text: "consumed N" or "failed at N", and after a success whose leaves do not give
// back the input consumed, " not lossless: " and why.
int run_batch(std::string_view rule, std::istream& in) {
  const std::vector<BatchText> texts = batch_texts(in, rule);
  for (const BatchText& t : texts) {
    if (!ostrel::parser::find_rule(t.rule)) {
      std::cerr << "parse_rule: no rule named " << t.rule << "\n";
      return 2;
    }
  }
  // A text's keywords directives change the version in force; each text starts from the same one.
  const std::vector<int> versions = ostrel::parser::version_stack();
  for (const BatchText& t : texts) {
    const ostrel::testing::RuleRun run =
        ostrel::testing::run_rule(t.rule, t.text, ostrel::testing::kLossless);
    ostrel::parser::version_stack() = versions;
    if (!run.parsed) {
      std::cout << run.output;
      continue;
    }
    std::cout << "consumed " << run.consumed;
    if (!run.lossless.empty()) std::cout << " not lossless: " << run.lossless;
    std::cout << "\n";
  }
  return 0;
}

// Every golden case below dir, run as the corpus test runs it, with whole reports.
int run_corpus(const std::string& dir, size_t first) {
  ostrel::parser::FullReportsScope full;
  const std::vector<ostrel::testing::Case> cases = ostrel::testing::load_cases(dir);
  for (size_t i = first; i < cases.size(); ++i) {
    const ostrel::testing::Case& c = cases[i];
    // The name goes out first, so that a reader timing the cases knows which one runs.
    std::cout << "=== " << c.file << ":" << c.line << " " << c.name << std::endl;
    const std::vector<int> saved = ostrel::parser::version_stack();
    if (!c.version.empty()) ostrel::parser::push_version(c.version);
    const ostrel::testing::RuleRun run =
        ostrel::testing::run_rule(c.rule, c.input, ostrel::testing::kTreeText);
    ostrel::parser::version_stack() = saved;
    std::cout << run.output << run.report;
  }
  return 0;
}

int print_keywords(std::string_view version) {
  int number = ostrel::parser::kDefaultVersion;
  if (!version.empty()) {
    number = -1;
    for (int v = 0; v < ostrel::parser::kVersionCount; ++v) {
      if (ostrel::parser::kVersionTexts[v] == version) number = v;
    }
    if (number < 0) {
      std::cerr << "parse_rule: no keyword version " << version << "\n";
      return 2;
    }
  }
  for (std::string_view w : ostrel::parser::keyword_table(number)) std::cout << w << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool types = false, trace = false, list = false, batch = false, keywords = false;
  std::string_view version;
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--version" && i + 1 < argc) {
      version = argv[++i];
    } else if (a == "--batch") {
      batch = true;
    } else if (a == "--keywords") {
      keywords = true;
    } else if (a == "--types") {
      types = true;
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "--list") {
      list = true;
    } else if (a == "--corpus" && i + 1 < argc) {
      return run_corpus(argv[i + 1], i + 2 < argc ? std::stoul(argv[i + 2]) : 0);
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (keywords) {
    if (args.size() > 1 || types || trace || list || batch || !version.empty()) return usage();
    return print_keywords(args.empty() ? std::string_view() : args[0]);
  }
  if (batch) {
    if (args.size() != 1 || types || trace || list) return usage();
    if (!version.empty()) {
      const size_t pushed = ostrel::parser::version_stack().size();
      ostrel::parser::push_version(version);
      if (ostrel::parser::version_stack().size() == pushed) {
        std::cerr << "parse_rule: no keyword version " << version << "\n";
        return 2;
      }
    }
    return run_batch(args[0], std::cin);
  }
  if (!version.empty()) return usage();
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
  for (const std::string& key : run.unnamed)
    std::cerr << "parse_rule: rule without an expected name: " << key << "\n";
  return run.parsed ? 0 : 1;
}
