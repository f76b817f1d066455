// Tests of the statement and event rules that a golden case cannot show: what the memo table holds after
// a guarded chain has been parsed.
#include <gtest/gtest.h>

#include <string>

#include "framework/parser.hpp"

namespace ostrel::parser {
namespace {

class Statements : public ::testing::Test {
 protected:
  void SetUp() override { parser_state().memo.clear(); }
};

// The node stored under key at offset 0, or null when the entry is missing or a failure.
const EventExpression* stored_event(std::string_view key) {
  ParserState& st = parser_state();
  const MemoTable::Entry* e = st.memo.lookup(memo_key(st, intern_rule(key), 0));
  return e ? e->get_if<EventExpression>() : nullptr;
}

TEST_F(Statements, AnEventChainLeavesItsOuterNodeInTheMemoTable) {
  // A sequence instance first, which the choice of every form reads (a single event that ")", "," or
  // "or" follows is read without it).
  const std::string text = "s (posedge a) or b, c";
  auto r = event_expression(Span::of(text));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rest().offset, text.size());
  // The left operand was parsed at offset 0 too, and the guard refused the or form there first; the
  // entries of both rules at offset 0 are the whole chain's since.
  for (std::string_view key : {"event_expression", "event_expression_or"}) {
    SCOPED_TRACE(key);
    const EventExpression* stored = stored_event(key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->index(), EventExpression::EventExpressionOr::index);
    EXPECT_EQ(*stored, r.node());
  }
  // A second call is answered from the memo table with the same node.
  auto again = event_expression(Span::of(text));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.rest().offset, text.size());
  EXPECT_EQ(again.node(), r.node());
}

}  // namespace
}  // namespace ostrel::parser
