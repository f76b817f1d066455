// Tests of the property and assertion rules that a golden case cannot show: the kinds of the assertion
// types, an argument list that holds no token, the older word sets, and input nested past the depth
// limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/parser.hpp"
#include "tools/nesting.hpp"
#include "tools/rule_fixture.hpp"

namespace ostrel::parser {
namespace {

using Assertions = ostrel::testing::RuleTest;

TEST(AssertionKinds, TheStatementTypesAreTheThirteenFrom53) {
  const std::vector<std::pair<NodeKind, uint32_t>> kinds = {
      {kind_of_v<AssertionItem>, 53},
      {kind_of_v<DeferredImmediateAssetionItem>, 54},
      {kind_of_v<ProceduralAssertionStatement>, 55},
      {kind_of_v<ImmediateAssetionStatement>, 56},
      {kind_of_v<SimpleImmediateAssertionStatement>, 57},
      {kind_of_v<SimpleImmediateAssertStatement>, 58},
      {kind_of_v<SimpleImmediateAssumeStatement>, 59},
      {kind_of_v<SimpleImmediateCoverStatement>, 60},
      {kind_of_v<DeferredImmediateAssertionStatement>, 61},
      {kind_of_v<DeferredImmediateAssertStatement>, 62},
      {kind_of_v<DeferredImmediateAssumeStatement>, 63},
      {kind_of_v<DeferredImmediateCoverStatement>, 64},
      {kind_of_v<AssertTiming>, 65},
  };
  for (const auto& [kind, number] : kinds) EXPECT_EQ(kind, NodeKind(number)) << kind_name(kind);
}

TEST(AssertionKinds, TheConcurrentTypesOpenTheDeclarationsAt423) {
  const std::vector<std::pair<NodeKind, uint32_t>> kinds = {
      {kind_of_v<ConcurrentAssertionItem>, 423},      {kind_of_v<ConcurrentAssertionItemStatement>, 424},
      {kind_of_v<ConcurrentAssertionStatement>, 425}, {kind_of_v<AssertPropertyStatement>, 426},
      {kind_of_v<AssumePropertyStatement>, 427},      {kind_of_v<CoverPropertyStatement>, 428},
      {kind_of_v<ExpectPropertyStatement>, 429},      {kind_of_v<CoverSequenceStatement>, 430},
      {kind_of_v<RestrictPropertyStatement>, 431},
  };
  for (const auto& [kind, number] : kinds) EXPECT_EQ(kind, NodeKind(number)) << kind_name(kind);
}

// `p()` holds an argument list of one empty position, not an absent list.
TEST_F(Assertions, EmptyParenthesesHoldOneEmptyPosition) {
  const std::string text = "p()";
  auto r = property_instance(Span::of(text));
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.node().args.has_value());
  ASSERT_TRUE(r.node().args->inner.has_value());
  const auto* ordered =
      r.node().args->inner->get_if<PropertyListOfArguments::PropertyListOfArgumentsOrdered>();
  ASSERT_NE(ordered, nullptr);
  EXPECT_FALSE(ordered->positional.first.has_value());
  EXPECT_TRUE(ordered->positional.rest.empty());
  EXPECT_TRUE(ordered->named.empty());
}

// The entry that a rule stored under key at offset 0, or null when it is missing or a failure.
template <class T>
const T* stored_at_start(std::string_view key) {
  ParserState& st = parser_state();
  const MemoTable::Entry* e = st.memo.lookup(memo_key(st, intern_rule(key), 0));
  return e ? e->get_if<T>() : nullptr;
}

// The instance form keeps its own record in the memo table; the other forms keep the union.
TEST_F(Assertions, ThePropertyInstanceIsStoredAsItsOwnRecord) {
  const std::string text = "p(a |-> b)";
  auto r = property_expr(Span::of(text));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rest().offset, text.size());
  const PropertyInstance* instance = stored_at_start<PropertyInstance>("property_instance");
  ASSERT_NE(instance, nullptr);
  const PropertyExpr* stored = stored_at_start<PropertyExpr>("property_expr");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->index(), PropertyExpr::PropertyInstance::index);
  EXPECT_EQ(*stored->get_if<PropertyExpr::PropertyInstance>(), *instance);
}

// The left operand of a chain was parsed at offset 0 too, where the guard refused the binary form; the
// entries of the rule and of its binary form there are the whole chain's since.
TEST_F(Assertions, AnUntilChainLeavesItsOuterNodeInTheMemoTable) {
  const std::string text = "a until b until c";
  auto r = property_expr(Span::of(text));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rest().offset, text.size());
  for (std::string_view key : {"property_expr", "property_expr_binary_property"}) {
    SCOPED_TRACE(key);
    const PropertyExpr* stored = stored_at_start<PropertyExpr>(key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, r.node());
  }
}

// A bare port name gets a present, empty implicit type.
TEST_F(Assertions, ABarePortNameHasAnEmptyImplicitType) {
  const std::string text = "y";
  auto r = property_port_item(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, text.size());
  const SequenceFormalType* type = r.node().type.get_if<PropertyFormalType::SequenceFormalType>();
  ASSERT_NE(type, nullptr);
  const DataTypeOrImplicit* data_type = type->get_if<SequenceFormalType::DataTypeOrImplicit>();
  ASSERT_NE(data_type, nullptr);
  const ImplicitDataType* implicit = data_type->get_if<DataTypeOrImplicit::ImplicitDataType>();
  ASSERT_NE(implicit, nullptr);
}

// Under IEEE 1364-2005 "property" is no reserved word, so it is read as a type name; q is left for the
// port name either way.
TEST_F(Assertions, PropertyIsATypeNameUnderIeee1364Of2005) {
  const std::string text = "property q";
  push_version("1364-2005");
  auto old = property_formal_type(Span::of(text));
  pop_version();
  ASSERT_TRUE(old.ok());
  EXPECT_EQ(old.rest().offset, text.find('q'));
  const SequenceFormalType* type = old.node().get_if<PropertyFormalType::SequenceFormalType>();
  ASSERT_NE(type, nullptr);
  const DataTypeOrImplicit* data_type = type->get_if<SequenceFormalType::DataTypeOrImplicit>();
  ASSERT_NE(data_type, nullptr);
  EXPECT_NE(data_type->get_if<DataTypeOrImplicit::DataType>(), nullptr);

  parser_state().memo.clear();
  auto now = property_formal_type(Span::of(text));
  ASSERT_TRUE(now.ok());
  EXPECT_EQ(now.rest().offset, text.find('q'));
  EXPECT_EQ(now.node().index(), PropertyFormalType::Property::index);
}

TEST_F(Assertions, StrongIsAFunctionNameUnderIeee1800Of2005) {
  const std::string text = "strong(a)";
  struct Row {
    const char* version;
    uint32_t index;
  };
  for (const Row& row : {Row{"1800-2005", PropertyExpr::SequenceExpr::index},
                         Row{"1800-2017", PropertyExpr::PropertyExprStrong::index}}) {
    SCOPED_TRACE(row.version);
    parser_state().memo.clear();
    push_version(row.version);
    auto r = property_expr(Span::of(text));
    pop_version();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rest().offset, text.size());
    EXPECT_EQ(r.node().index(), row.index);
  }
}

// Keyword tokens do not look at the word set: a version that reserves neither word keeps the forms, and
// where "restrict" is no reserved word it also names a checker.
TEST_F(Assertions, OlderWordSetsKeepTheAssertionKeywords) {
  push_version("1800-2005");
  const std::string restrict_text = "restrict property (p);";
  auto item = concurrent_assertion_item(Span::of(restrict_text));
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item.rest().offset, restrict_text.size());
  const auto* statement = item.node().get_if<ConcurrentAssertionItem::ConcurrentAssertionItemStatement>();
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(statement->statement.index(), ConcurrentAssertionStatement::RestrictPropertyStatement::index);

  parser_state().memo.clear();
  const std::string instance_text = "restrict u1(a);";
  auto instance = concurrent_assertion_item(Span::of(instance_text));
  ASSERT_TRUE(instance.ok());
  EXPECT_EQ(instance.rest().offset, instance_text.size());
  EXPECT_EQ(instance.node().index(), ConcurrentAssertionItem::CheckerInstantiation::index);

  parser_state().memo.clear();
  push_version("1364-2005");
  const std::string assert_text = "assert (a);";
  auto r = procedural_assertion_statement(Span::of(assert_text));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, assert_text.size());
  const auto* immediate = r.node().get_if<ProceduralAssertionStatement::ImmediateAssetionStatement>();
  ASSERT_NE(immediate, nullptr);
  EXPECT_EQ(immediate->index(), ImmediateAssetionStatement::SimpleImmediateAssertionStatement::index);
}

// A long not prefix and a long until chain each parse whole or end in the depth failure.
TEST_F(Assertions, DeepPropertiesParseOrEndInTheDepthFailure) {
  for (const std::string& text :
       {ostrel::testing::nested("not ", "a", "", 100000), ostrel::testing::chain("a", " until ", 50000)}) {
    SCOPED_TRACE(text.substr(0, 12));
    parser_state().memo.clear();
    ostrel::testing::expect_whole_or_too_deep(property_expr(Span::of(text)), text);
  }
}

}  // namespace
}  // namespace ostrel::parser
