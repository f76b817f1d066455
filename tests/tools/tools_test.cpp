// Tests of the test tools: the losslessness check of the rule runner.
#include <gtest/gtest.h>

#include <string>

#include "nodes.hpp"
#include "tools/rule_runner.hpp"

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

}  // namespace
}  // namespace ostrel::testing
