// Runs every golden case under tests/corpus: a rule on an input, against the expected output.
//
// A .case file holds any number of cases:
//   === name of the case
//   rule RULE_NAME
//   version 1364-1995        (optional: a keyword version in force while the case runs)
//   --- input
//   the input text, every line up to the next "---" line; the line feed before that line is not part of it
//   --- expect
//   the expected tree text (parse_rule RULE FILE) and "consumed N", or "failed at OFFSET"
//   --- types
//   the expected types form (parse_rule --types RULE FILE) and "consumed N", or "failed at OFFSET"
// A case has "--- expect", "--- types" or both, in that order. The types form names the node types along
// the tree, so that it tells apart two parses with the same tokens (which case of a union won):
//   Expression/ExpressionBinary
//     Expression/Primary/PrimaryHierarchical/HierarchicalIdentifier/Identifier/SimpleIdentifier a
//     BinaryOperator/Symbol -
//     Expression/Primary/PrimaryHierarchical/HierarchicalIdentifier/Identifier/SimpleIdentifier b
//   consumed 5
// Each line is a node, indented two blanks per depth; a chain of nodes that each have exactly one child
// node is folded onto one line, the names joined by "/", and a chain that ends at a token ends with a
// blank and the token's text. White space is left out, and so are nodes that hold no token (an empty
// select) beside nodes that do.
// Every successful case is also checked to be lossless: the texts of all its leaves (every Locate in
// walk order, white space and comments included) joined are exactly the input consumed.
// Lines before the first "===" that begin with "#" are comments.
#include <gtest/gtest.h>

#include <string>

#include "framework/keywords.hpp"
#include "tools/case_file.hpp"
#include "tools/rule_runner.hpp"

namespace ostrel::testing {

// How GoogleTest names a case in its messages (found by argument-dependent lookup beside Case).
void PrintTo(const Case& c, std::ostream* os) { *os << c.file << ":" << c.line << " " << c.name; }

namespace {

class Corpus : public ::testing::TestWithParam<Case> {};

TEST_P(Corpus, Case) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + ": " + c.name);
  const std::vector<int> saved = parser::version_stack();
  if (!c.version.empty()) parser::push_version(c.version);
  RuleRun run = run_rule(c.rule, c.input);
  parser::version_stack() = saved;
  ASSERT_TRUE(run.known) << "no rule named " << c.rule;
  ASSERT_TRUE(c.has_expect || c.has_types) << "the case expects nothing";
  if (c.has_expect) {
    EXPECT_EQ(run.output, c.expect);
  }
  if (c.has_types) {
    EXPECT_EQ(run.types, c.types);
  }
  EXPECT_EQ(run.lossless, "") << "the tree does not give back the input it consumed";
  // What a failure says was expected names no rule by its key.
  for (const std::string& key : run.unnamed)
    ADD_FAILURE() << key << " stands in the expected list without a name";
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.file + "_" + std::to_string(info.param.line);
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, Corpus, ::testing::ValuesIn(load_cases(OSTREL_CORPUS_DIR)), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

}  // namespace
}  // namespace ostrel::testing
