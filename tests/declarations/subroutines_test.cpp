// Tests of the function, task, let and modport rules that a golden case cannot show: the items a port
// list holds where they hold no token, which of two cases with the same tokens was built, the reports
// of failures, the older word sets, memo hits and input nested past the depth limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/parser.hpp"
#include "tools/nesting.hpp"
#include "tools/rule_fixture.hpp"

namespace ostrel::parser {
namespace {

using Subroutines = ostrel::testing::RuleTest;

// Counts the rule entries of one memo key.
struct Entries : TraceSink {
  explicit Entries(std::string_view key) : key(key) {}
  void enter(RuleId id, uint64_t) override { entered += rule_key_text(id) == key; }
  void leave_ok(RuleId, uint64_t, uint64_t) override {}
  void leave_fail(RuleId, uint64_t, uint64_t) override {}
  void hit(RuleId id, uint64_t, bool, uint64_t) override { hits += rule_key_text(id) == key; }
  std::string_view key;
  int entered = 0, hits = 0;
};

// The modport types hold the consecutive kinds 383 to 396, in the order of their declarations.
TEST(ModportKinds, AreTheFourteenFrom383) {
  EXPECT_EQ(kind_of_v<ModportDeclaration>, NodeKind(383));
  EXPECT_EQ(kind_of_v<ModportPortsDeclaratonSimple>, NodeKind(386));
  EXPECT_EQ(kind_of_v<ModportTfPort>, NodeKind(395));
  EXPECT_EQ(kind_of_v<ImportExport>, NodeKind(396));
}

bool is_empty(const TfPortItem& item) {
  const ImplicitDataType* type = item.data_type.get_if<DataTypeOrImplicit::ImplicitDataType>();
  return item.attrs.empty() && !item.direction && !item.var && type && !type->signing && type->dims.empty() &&
         !item.name;
}

TEST_F(Subroutines, EmptyPortItemsStandBeforeCommasAndTheClosingParenthesis) {
  struct Row {
    const char* text;
    size_t items;
  };
  for (const Row& row : {Row{")", 1}, Row{",)", 2}, Row{",,)", 3}}) {
    SCOPED_TRACE(row.text);
    parser_state().memo.clear();  // another text at the same offsets
    const std::string text = row.text;
    auto r = tf_port_list(Span::of(text));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rest().offset, text.size() - 1);  // the ")" is the caller's
    const List<Symbol, TfPortItem>& items = r.node().items;
    ASSERT_EQ(1 + items.rest.size(), row.items);
    EXPECT_TRUE(is_empty(items.first));
    for (const auto& pair : items.rest) EXPECT_TRUE(is_empty(pair._1));
  }
}

TEST_F(Subroutines, AHeaderWithEmptyParenthesesHoldsAListOfOneEmptyItem) {
  const std::string text = "function void f()";
  auto r = function_prototype(Span::of(text));
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.node().ports.has_value());
  const Opt<TfPortList>& list = r.node().ports->inner;
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->items.rest.empty());
  EXPECT_TRUE(is_empty(list->items.first));
}

TEST_F(Subroutines, TheSpecStringsAreTwoCases) {
  struct Row {
    const char* text;
    uint32_t index;
  };
  for (const Row& row :
       {Row{"\"DPI-C\"", DpiSpecString::DpiC::index}, Row{"\"DPI\"", DpiSpecString::Dpi::index}}) {
    SCOPED_TRACE(row.text);
    parser_state().memo.clear();
    const std::string text = row.text;
    auto r = dpi_spec_string(Span::of(text));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.node().index(), row.index);
  }
}

TEST_F(Subroutines, EmptyLetParenthesesHoldAnOrderedListOfOneAbsentArgument) {
  const std::string text = "f()";
  auto r = let_expression(Span::of(text));
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.node().args.has_value());
  const Opt<LetListOfArguments>& list = r.node().args->inner;
  ASSERT_TRUE(list.has_value());
  const LetListOfArgumentsOrdered* ordered = list->get_if<LetListOfArguments::LetListOfArgumentsOrdered>();
  ASSERT_NE(ordered, nullptr);
  EXPECT_FALSE(ordered->positional.first.has_value());
  EXPECT_TRUE(ordered->positional.rest.empty());
  EXPECT_TRUE(ordered->named.empty());
}

// The named port's missing "(" is the furthest failure; each choice it failed in adds its entry.
TEST_F(Subroutines, ANamedModportPortWithoutParenthesesReportsEachChoice) {
  const std::string text = "modport mp (input .a x);";
  FullReportsScope full;
  auto r = modport_declaration(Span::of(text));
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.recoverable());
  const ErrorReport& report = r.failure().report;
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0].span.offset, 21u);  // x, where "(" was expected
  EXPECT_EQ(report[0].kind, EntryKind::TextMismatch);
  EXPECT_EQ(report[1].span.offset, 18u);  // the "." of modport_simple_port
  EXPECT_EQ(report[1].kind, EntryKind::NoAlternative);
  EXPECT_EQ(report[2].span.offset, 12u);  // the group of modport_ports_declaration
  EXPECT_EQ(report[2].kind, EntryKind::NoAlternative);
}

TEST_F(Subroutines, UnderAnIeee1364WordSetNewIsAFunctionName) {
  push_version("1364-2005");
  const std::string text = "function new; endfunction";
  auto r = function_declaration(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, text.size());
  const auto* body = r.node().body.get_if<FunctionBodyDeclaration::FunctionBodyDeclarationWithoutPort>();
  ASSERT_NE(body, nullptr);
  EXPECT_NE(body->return_type.get_if<FunctionDataTypeOrImplicit::ImplicitDataType>(), nullptr);
}

TEST_F(Subroutines, UnderAnIeee1364WordSetRefStartsADataDeclaration) {
  push_version("1364-2005");
  const std::string text = "ref x;";
  auto r = tf_item_declaration(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, text.size());
  EXPECT_EQ(r.node().index(), TfItemDeclaration::BlockItemDeclaration::index);
}

TEST_F(Subroutines, UnderIeee1364Of2005ImportIsAPortOfTheGroupBeforeIt) {
  push_version("1364-2005");
  const std::string text = "modport mp (input a, import f);";
  auto r = modport_declaration(Span::of(text));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().report.front().span.offset, text.find('f'));
}

TEST_F(Subroutines, UnderIeee1800Of2005UntypedIsAClassType) {
  push_version("1800-2005");
  const std::string text = "let f(untyped x) = x;";
  auto r = let_declaration(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, text.size());
  ASSERT_TRUE(r.node().ports.has_value() && r.node().ports->inner.has_value());
  const LetFormalType& type = r.node().ports->inner->items.first.formal_type;
  const DataTypeOrImplicit* typed = type.get_if<LetFormalType::DataTypeOrImplicit>();
  ASSERT_NE(typed, nullptr);
  const DataType* data_type = typed->get_if<DataTypeOrImplicit::DataType>();
  ASSERT_NE(data_type, nullptr);
  EXPECT_NE(data_type->get_if<DataType::ClassType>(), nullptr);
}

// The look-ahead of a port's type reads the name and the default whole; the port then takes the default
// from the memo table (or, on the shortcut for a type that a name follows, from that one read), so a
// default is parsed once however long it is.
TEST_F(Subroutines, APortsDefaultIsParsedOnce) {
  const std::string text = "int a = b + c, d)";
  const uint64_t value = text.find('b');
  struct Events : TraceSink {
    explicit Events(uint64_t at) : at(at) {}
    void enter(RuleId id, uint64_t offset) override {
      if (rule_key_text(id) == "expression" && offset == at) entered_after_hit += hits;
    }
    void leave_ok(RuleId id, uint64_t offset, uint64_t length) override {
      if (rule_key_text(id) == "expression" && offset == at && length == 5) ++parsed;
    }
    void leave_fail(RuleId, uint64_t, uint64_t) override {}
    void hit(RuleId id, uint64_t offset, bool node, uint64_t length) override {
      if (rule_key_text(id) == "expression" && offset == at && node && length == 5) ++hits;
    }
    uint64_t at;
    int hits = 0, entered_after_hit = 0, parsed = 0;
  } events(value);
  TraceScope scope(&events);
  auto r = tf_port_list(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest().offset, text.size() - 1);
#ifdef OSTREL_CHECK_FAST
  // The fast paths' generic bodies run beside them and read the default again: expressions are not
  // stored, so each such read parses it (a bounded number of times, whatever its length).
  EXPECT_EQ(events.parsed, 3);
#else
  EXPECT_EQ(events.parsed, 1);
#endif
  EXPECT_EQ(events.entered_after_hit, 0);
}

// task_declaration and tf_port_list are on the unstored list: a second declaration at the position runs
// the declaration's body again and gives the same tree.
TEST_F(Subroutines, ASecondDeclarationAtThePositionGivesTheSameTree) {
  const std::string text = "task t(input a); a = 1; endtask";
  auto first = task_declaration(Span::of(text));
  ASSERT_TRUE(first.ok());
  ASSERT_FALSE(rule_results_stored(intern_rule("task_declaration")));
  ASSERT_FALSE(rule_results_stored(intern_rule("tf_port_list")));
  Entries task("task_declaration");
  Entries ports("tf_port_list");
  {
    TraceScope scope(&task);
    ASSERT_TRUE(task_declaration(Span::of(text)).ok());
  }
  TraceScope scope(&ports);
  auto second = task_declaration(Span::of(text));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.rest().offset, first.rest().offset);
  EXPECT_EQ(task.entered, 1);
  EXPECT_EQ(task.hits, 0);
  // The declaration's fast path reads the port list in place; the generic body beside it in the checking
  // build enters the rule.
#ifdef OSTREL_CHECK_FAST
  EXPECT_EQ(ports.entered, 1);
#else
  EXPECT_EQ(ports.entered, 0);
#endif
  EXPECT_EQ(ports.hits, 0);
  EXPECT_EQ(second.node(), first.node());
}

// A function body whose statement is `depth` nested blocks.
std::string deep_function(size_t depth) {
  return "function int f; " + ostrel::testing::nested("begin ", "f = 1;", " end", depth) + " endfunction";
}

TEST_F(Subroutines, DeepFunctionBodiesEndInTheDepthFailure) {
  const std::string text = deep_function(100000);
  auto r = function_declaration(Span::of(text));
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.recoverable());
  EXPECT_EQ(r.failure().report.front().kind, EntryKind::TooDeep);
  EXPECT_GT(r.failure().report.front().span.offset, text.find("begin"));
}

TEST_F(Subroutines, FunctionBodiesNestedWithinTheLimitParse) {
  const std::string text = deep_function(50);
  auto r = function_declaration(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.rest().empty());
}

}  // namespace
}  // namespace ostrel::parser
