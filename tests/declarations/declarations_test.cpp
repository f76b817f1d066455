// Tests of the data type and declaration rules that a golden case cannot show: which of two cases that
// hold the same tokens was built, memo hits, and input nested past the depth limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/parser.hpp"
#include "tools/nesting.hpp"
#include "tools/rule_fixture.hpp"

namespace ostrel::parser {
namespace {

using Declarations = ostrel::testing::RuleTest;

// Counts what the memo protocol tells of one rule.
struct RuleEvents : TraceSink {
  explicit RuleEvents(std::string_view key) : key(key) {}
  void enter(RuleId id, uint64_t) override { count(id, entered); }
  void leave_ok(RuleId, uint64_t, uint64_t) override {}
  void leave_fail(RuleId, uint64_t, uint64_t) override {}
  void hit(RuleId id, uint64_t, bool node, uint64_t) override { count(id, node ? node_hits : failure_hits); }
  void count(RuleId id, int& n) {
    if (rule_key_text(id) == key) ++n;
    ++any;
  }
  std::string_view key;
  int entered = 0, node_hits = 0, failure_hits = 0, any = 0;
};

TEST_F(Declarations, TheThreeKeywordTypesAreToldApartByTheirCase) {
  struct Row {
    const char* text;
    uint32_t index;
  };
  for (const Row& row : {Row{"string s", DataType::String::index}, Row{"chandle h", DataType::Chandle::index},
                         Row{"event e", DataType::Event::index}}) {
    SCOPED_TRACE(row.text);
    parser_state().memo.clear();  // another text at the same offsets
    const std::string text = row.text;
    auto r = data_type(Span::of(text));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.node().index(), row.index);
  }
}

TEST_F(Declarations, TheThirdDelayValueIsHeldInTheSecondsGroup) {
  const std::string text = "#(1,2,3)";
  auto r = delay3(Span::of(text));
  ASSERT_TRUE(r.ok());
  const Delay3Mintypmax* d = r.node().get_if<Delay3::Delay3Mintypmax>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->values.inner._1.has_value());
  EXPECT_TRUE(d->values.inner._1->_2.has_value());
}

// A second call at the position is a memo hit where the rule's results are stored, and runs the body
// again where they are not (data_type_or_implicit_net_port_type_data_type is on the unstored list).
TEST_F(Declarations, ASecondCallAtThePositionIsAMemoHitWhereResultsAreStored) {
  struct Row {
    const char* rule;
    const char* text;
    bool parses;
  };
  const std::vector<Row> rows = {
      {"data_type", "logic [7:0] x", true},
      {"data_type", "virtual ;", false},
      {"data_type_or_implicit_net_port_type_data_type", "a b", true},
      {"data_type_or_implicit_net_port_type_data_type", "logic;", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.rule) + " on " + row.text);
    parser_state().memo.clear();  // another text at the same offsets
    auto parse = [&](Span s) {
      return std::string_view(row.rule) == "data_type"
                 ? data_type(s).ok()
                 : data_type_or_implicit_net_port_type_data_type(s).ok();
    };
    const std::string text = row.text;
    ASSERT_EQ(parse(Span::of(text)), row.parses);
    RuleEvents events(row.rule);
    {
      TraceScope scope(&events);
      EXPECT_EQ(parse(Span::of(text)), row.parses);
    }
    if (!rule_results_stored(intern_rule(row.rule))) {
      EXPECT_EQ(events.entered, 1);
      EXPECT_EQ(events.node_hits + events.failure_hits, 0);
      continue;
    }
    EXPECT_EQ(events.entered, 0);
    EXPECT_EQ(events.node_hits, row.parses ? 1 : 0);
    EXPECT_EQ(events.failure_hits, row.parses ? 0 : 1);
    EXPECT_EQ(events.any, 1);  // nothing else is looked at
  }
}

// An enum whose second name's value is a constant nested in `depth` parentheses.
std::string deep_enum(size_t depth) {
  return "enum { A, B = " + std::string(depth, '(') + "1" + std::string(depth, ')') + " }";
}

// type(type(...(int)...)), the type references nested `depth` deep.
std::string deep_type_reference(size_t depth) { return ostrel::testing::nested("type(", "int", ")", depth); }

TEST_F(Declarations, DeepInputEndsInTheDepthFailureInsideIt) {
  struct Row {
    std::string text;
    uint64_t nesting_starts;  // the offset where the nesting begins
  };
  const size_t depth = 100000;
  for (const Row& row : {Row{deep_enum(depth), 14}, Row{deep_type_reference(depth), 0}}) {
    SCOPED_TRACE(row.text.substr(0, 20));
    parser_state().memo.clear();
    auto r = data_type(Span::of(row.text));
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.recoverable());
    EXPECT_EQ(r.failure().report.front().kind, EntryKind::TooDeep);
    // Inside the nesting, not a recoverable failure in front of it (the enum's "," after A is at 8).
    EXPECT_GT(r.failure().report.front().span.offset, row.nesting_starts);
  }
}

TEST_F(Declarations, NestedTypeReferencesWithinTheLimitParse) {
  const std::string text = deep_type_reference(50);
  auto r = data_type(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.rest().empty());
  EXPECT_NE(r.node().get_if<DataType::TypeReference>(), nullptr);
}

// The look-ahead of a declaration's type parses the first declared item whole; the declaration's own
// list then reads it back from the memo table, so an initialiser is parsed once however long it is.
TEST_F(Declarations, TheTypesLookAheadParsesTheInitialiserOnce) {
  struct Row {
    PResult<bool> (*parse)(Span);
    const char* text;
    const char* initialiser;  // the memo key of the initialiser's rule
  };
  const std::vector<Row> rows = {
      {[](Span s) { return map(s, &data_declaration, [](DataDeclaration) { return true; }); },
       "logic [7:0] v = {a, b};", "concatenation"},
      {[](Span s) { return map(s, &net_declaration, [](NetDeclaration) { return true; }); },
       "wire [7:0] w = {a, b};", "concatenation"},
      {[](Span s) { return map(s, &parameter_declaration, [](ParameterDeclaration) { return true; }); },
       "parameter logic [7:0] P = {a, b}", "constant_concatenation"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    parser_state().memo.clear();
    const std::string text = row.text;
    RuleEvents events(row.initialiser);
    {
      TraceScope scope(&events);
      auto r = row.parse(Span::of(text));
      ASSERT_TRUE(r.ok());
      EXPECT_TRUE(r.rest().empty());
    }
    EXPECT_EQ(events.entered, 1);
    EXPECT_EQ(events.node_hits, 0);
  }
}

// The entry that a rule stored under key at offset 0, or null when it is missing or a failure.
template <class T>
const T* stored_at_start(std::string_view key) {
  ParserState& st = parser_state();
  const MemoTable::Entry* e = st.memo.lookup(memo_key(st, intern_rule(key), 0));
  return e ? e->get_if<T>() : nullptr;
}

TEST_F(Declarations, ASequenceChainLeavesItsOuterNodeInTheMemoTable) {
  const std::string text = "a and b or c";
  auto r = sequence_expr(Span::of(text));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rest().offset, text.size());
  // The left operand was parsed at offset 0 too, where the guard refused the binary form; the entries
  // of the rule and of its binary form there are the whole chain's since.
  for (std::string_view key : {"sequence_expr", "sequence_expr_binary"}) {
    SCOPED_TRACE(key);
    const SequenceExpr* stored = stored_at_start<SequenceExpr>(key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->index(), SequenceExpr::SequenceExprBinary::index);
    EXPECT_EQ(*stored, r.node());
  }
}

TEST_F(Declarations, TheDollarRangeIsNotRefusedByTheBinaryFormsGuard) {
  const std::string text = "1:$";
  auto r = cycle_delay_const_range_expression(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, text.size());
  EXPECT_EQ(r.node().index(), CycleDelayConstRangeExpression::Dollar::index);
  EXPECT_NE(stored_at_start<CycleDelayConstRangeExpression>("cycle_delay_const_range_expression_dollar"),
            nullptr);
}

// A word that the keyword version in force does not reserve is a type name of a sequence formal; a
// reserved one is the keyword case. The rule stops before the formal's name either way.
TEST_F(Declarations, SequenceFormalTypeWordsAreTypeNamesWhereTheyAreNotReserved) {
  struct Row {
    const char* version;  // null: the default words
    const char* text;
    uint32_t index;
  };
  for (const Row& row : {Row{"1800-2005", "untyped u", SequenceFormalType::DataTypeOrImplicit::index},
                         Row{"1364-2005", "sequence q", SequenceFormalType::DataTypeOrImplicit::index},
                         Row{"1800-2005", "sequence q", SequenceFormalType::Sequence::index},
                         Row{nullptr, "untyped u", SequenceFormalType::Untyped::index}}) {
    SCOPED_TRACE(std::string(row.version ? row.version : "default") + ": " + row.text);
    parser_state().memo.clear();
    if (row.version) push_version(row.version);
    const std::string text = row.text;
    auto r = sequence_formal_type(Span::of(text));
    if (row.version) pop_version();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rest().offset, text.find(' ') + 1);
    EXPECT_EQ(r.node().index(), row.index);
    if (const DataTypeOrImplicit* type = r.node().get_if<SequenceFormalType::DataTypeOrImplicit>()) {
      const DataType* data_type = type->get_if<DataTypeOrImplicit::DataType>();
      ASSERT_NE(data_type, nullptr);
      EXPECT_EQ(data_type->index(), DataType::ClassType::index);
    }
  }
}

// Long chains and deep nesting parse or end in the depth failure; none of them may overflow the stack.
TEST_F(Declarations, DeepSequencesEndWithoutACrash) {
  using ostrel::testing::chain;
  for (const std::string& text : {chain("a", " ##1 ", 50000), chain("a", " and ", 50000),
                                  ostrel::testing::nested("first_match(", "a", ")", 20000)}) {
    SCOPED_TRACE(text.substr(0, 20));
    parser_state().memo.clear();
    ostrel::testing::expect_whole_or_too_deep(sequence_expr(Span::of(text)), text);
  }
}

}  // namespace
}  // namespace ostrel::parser
