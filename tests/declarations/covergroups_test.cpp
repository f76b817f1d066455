// Tests of covergroups that golden cases cannot show: the role wrappers of one expression as distinct
// kinds, a with operand that fills the memo table, long chains, and a module's covergroup, by its rule
// and end to end through kestle.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/parser.hpp"
#include "tools/nesting.hpp"
#include "tools/rule_fixture.hpp"
#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel::parser {
namespace {

using Covergroups = ostrel::testing::RuleTest;

TEST_F(Covergroups, TheWithAndSetWrappersOfOneTextAreTwoKindsWithEqualChildren) {
  const std::string text = "item > 2";
  auto with = with_covergroup_expression(Span::of(text));
  auto set = set_covergroup_expression(Span::of(text));
  ASSERT_TRUE(with.ok());
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(with.rest().offset, text.size());
  EXPECT_EQ(set.rest().offset, text.size());
  const RefNode w(with.node()), st(set.node());
  EXPECT_NE(w.kind(), st.kind());
  EXPECT_EQ(w.next(), st.next());
  EXPECT_FALSE(w == st);
}

// binsof(a) with (x + x + ... + x) && binsof(b), the filter of `terms` names.
std::string wide_with_and(int terms) {
  std::string text = "binsof(a) with (x";
  for (int i = 1; i < terms; ++i) text += " + x";
  return text + ") && binsof(b)";
}

// Counts the memo stores of a parse: every rule left after its body ran.
struct Stores : TraceSink {
  void enter(RuleId, uint64_t) override {}
  void leave_ok(RuleId, uint64_t, uint64_t) override { ++count; }
  void leave_fail(RuleId, uint64_t, uint64_t) override { ++count; }
  void hit(RuleId, uint64_t, bool, uint64_t) override {}
  int count = 0;
};

// The with form's operand and its filter leave more memo entries than the table keeps; the and form must
// still find the with form as its left operand.
TEST_F(Covergroups, AWithOperandPastTheMemoBoundStaysTheLeftOperandOfAnd) {
  const std::string text = wide_with_and(1200);
  Stores stores;
  PResult<SelectExpression> r = [&] {
    TraceScope scope(&stores);
    return select_expression(Span::of(text));
  }();
  // Past the bound at the default bound and below; a larger one holds every entry, and the result is the
  // same.
  const uint32_t bound = parser_state().memo.bound();
  if (bound <= 4096) {
    EXPECT_GT(stores.count, static_cast<int>(bound));
  }
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, text.size());
  ASSERT_EQ(r.node().index(), SelectExpression::SelectExpressionAnd::index);
  const auto& both = r.node().get<SelectExpression::SelectExpressionAnd>();
  EXPECT_EQ(both.left.index(), SelectExpression::SelectExpressionWith::index);
  EXPECT_EQ(both.right.index(), SelectExpression::SelectCondition::index);
}

// Long chains parse or end in the depth failure; none of them may overflow the stack.
TEST_F(Covergroups, LongAndAndOrChainsEndWithoutACrash) {
  struct Row {
    std::string text;
    PResult<SelectExpression> (*select)(const Span&);
    PResult<BlockEventExpression> (*block)(const Span&);
  };
  using ostrel::testing::chain;
  for (const Row& row : {Row{chain("binsof(a)", " && ", 50000), &select_expression, nullptr},
                         Row{chain("begin a", " or ", 50000), nullptr, &block_event_expression}}) {
    parser_state().memo.clear();
    const Span s = Span::of(row.text);
    if (row.select) {
      ostrel::testing::expect_whole_or_too_deep(row.select(s), row.text);
    } else {
      ostrel::testing::expect_whole_or_too_deep(row.block(s), row.text);
    }
  }
}

// A covergroup with a port list and a clocking event, an option item, a labelled cover point with value,
// default and transition bins, and a cross with a binsof ... intersect selection and an ignore_bins.
const std::string kCovergroup = R"(covergroup cg (int w) @(posedge clk);
    option.per_instance = 1;
    cp_a: coverpoint a {
      bins lo = {[0:3]};
      bins rest = default;
      bins up = (1 => 2 => 3);
    }
    cp_b: coverpoint b;
    x: cross cp_a, cp_b {
      bins low = binsof(cp_a) intersect {[0:1]};
      ignore_bins skip = binsof(cp_b.hi);
    }
  endgroup)";

TEST_F(Covergroups, AModulesCovergroupParsesByItsRule) {
  auto r = covergroup_declaration(Span::of(kCovergroup));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, kCovergroup.size());
  EXPECT_EQ(r.node().items.size(), 4u);
}

TEST(CovergroupsEndToEnd, AModuleHoldingACovergroupParses) {
  ostrel::testing::TempDir dir;
  const std::string text =
      "module m(input logic clk, input logic [3:0] a, b);\n  " + kCovergroup + "\nendmodule\n";
  const auto [out, status] =
      ostrel::testing::run_program(OSTREL_KESTLE, {dir.write("cover.sv", text).string()});
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("parse succeeded"), std::string::npos) << out;
}

}  // namespace
}  // namespace ostrel::parser
