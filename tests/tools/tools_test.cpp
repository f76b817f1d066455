// Tests of the test tools: the losslessness check of the rule runner and the trace of parse_rule.
#include <gtest/gtest.h>

#include <string>

#include <ostrel/nodes.hpp>

#include "tools/rule_runner.hpp"
#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel::testing {
namespace {

TEST(Lossless, LeavesAgainstTheInputConsumed) {
  // The input is "a b": a token "a" and the blank after it are consumed.
  const Vec<WhiteSpace> blank{WhiteSpace(WhiteSpace::Space{}, Locate{1, 1, 1})};
  const Vec<WhiteSpace> too_long{WhiteSpace(WhiteSpace::Space{}, Locate{1, 1, 2})};
  struct Row {
    const char* name;
    Symbol node;
    uint64_t consumed;
    std::string expected;
  } rows[] = {
      {"the token and its white space", Symbol(Locate{0, 1, 1}, blank), 2, ""},
      {"the white space left out", Symbol(Locate{0, 1, 1}, {}), 2,
       "the leaves end at offset 1, before the input consumed, which goes on with \" \""},
      {"a token from elsewhere", Symbol(Locate{2, 1, 1}, blank), 2,
       "the leaves differ from the input at offset 0: the leaf at 2, length 1, goes on with \"b\", the "
       "input with \"a \""},
      {"white space past the input consumed", Symbol(Locate{0, 1, 1}, too_long), 2,
       "the leaves differ from the input at offset 2: the leaf at 1, length 2, goes on with \"b\", the "
       "input with \"\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(lossless_mismatch(row.node, "a b", row.consumed), row.expected) << row.name;
  }
}

// What parse_rule --trace writes to standard error, and its exit status.
struct TraceRun {
  std::string trace;
  int status;
};
TraceRun trace_of(const std::string& rule, const std::string& text) {
  TempDir dir;
  const std::string file = dir.write("input.sv", text).string();
  const ProgramRun run =
      run_command("'" OSTREL_PARSE_RULE "' --trace " + rule + " '" + file + "' 2>&1 >/dev/null");
  return TraceRun{run.out, run.status};
}

TEST(Trace, EveryRuleEnteredLeftOrFound) {
  // A dotted name: the names, and memo hits on the last name; $root is refused by its first byte
  // without an entry of its own.
  TraceRun dotted = trace_of("hierarchical_identifier", "a.b");
  EXPECT_EQ(dotted.status, 0);
  EXPECT_EQ(dotted.trace,
            "hierarchical_identifier @0\n"
            "  identifier @0\n"
            "    simple_identifier @0\n"
            "    simple_identifier @0 ok +1\n"
            "  identifier @0 ok +1\n"
            "  constant_bit_select @1\n"
            "  constant_bit_select @1 ok +0\n"
            "  identifier @2\n"
            "    simple_identifier @2\n"
            "    simple_identifier @2 ok +1\n"
            "  identifier @2 ok +1\n"
            "  identifier @2 hit node +1\n"
            "  constant_bit_select @3\n"
            "  constant_bit_select @3 ok +0\n"
            "  identifier @2 hit node +1\n"
            "hierarchical_identifier @0 ok +3\n");
  // "$root" without its dot: the failure lies after the word; a name cannot start with "$".
  TraceRun root = trace_of("hierarchical_identifier", "$root");
  EXPECT_EQ(root.status, 1);
  EXPECT_EQ(root.trace,
            "hierarchical_identifier @0\n"
            "  root @0\n"
            "  root @0 fail @5\n"
            "hierarchical_identifier @0 fail @0\n");
}

// A failure prints the offset of its report, which the rule cases compare, and the furthest token
// refusal with what was tried there: here the report names the statement's start, the refusal the ";"
// where an expression was wanted.
TEST(ParseRule, AFailurePrintsTheReportAndTheFurthestRefusal) {
  TempDir dir;
  const std::string file = dir.write("input.sv", "always_comb begin\n  a = 1;\n  b = ;\nend\n").string();
  const ProgramRun run = run_program(OSTREL_PARSE_RULE, {"always_construct", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "failed at 29\n"
            "stopped at 33, expected an expression, an identifier, \"#\", \"@\", \"@*\", new, repeat\n");
}

}  // namespace
}  // namespace ostrel::testing
