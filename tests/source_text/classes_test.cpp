// Tests of the class and constraint rules that a golden case cannot show: the form a keyword version
// decides, the memo entries an implication reuses, input nested past the depth limit, and a whole file.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/keywords.hpp"
#include "framework/parser.hpp"
#include "tools/nesting.hpp"
#include "tools/rule_fixture.hpp"
#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel::parser {
namespace {

using Classes = ostrel::testing::RuleTest;

// Where "new" is no reserved word it names an ordinary function, and the constructor form is never
// reached; under the default words the same text is a constructor.
TEST_F(Classes, NewNamesAFunctionUnderTheOlderWordsAndAConstructorUnderTheDefaultOnes) {
  const std::string text = "function new(); endfunction";
  struct Row {
    const char* version;  // nullptr: the default words
    uint32_t method;
  };
  for (const Row& row : {Row{"1364-2005", ClassMethod::ClassMethodFunction::index},
                         Row{nullptr, ClassMethod::ClassMethodConstructor::index}}) {
    SCOPED_TRACE(row.version ? row.version : "default");
    parser_state().memo.clear();
    if (row.version) push_version(row.version);
    auto r = class_item(Span::of(text));
    if (row.version) pop_version();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rest().offset, text.size());
    const ClassItemMethod* item = r.node().get_if<ClassItem::ClassItemMethod>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->method.index(), row.method);
  }
}

// Counts the entries into and memo hits of "primary" at offset 0 once the implication form has begun.
struct AfterArrow : TraceSink {
  void enter(RuleId id, uint64_t at) override {
    if (rule_key_text(id) == "constraint_expression_arrow" && at == 0) began = true;
    if (began && rule_key_text(id) == "primary" && at == 0) ++entered;
  }
  void leave_ok(RuleId, uint64_t, uint64_t) override {}
  void leave_fail(RuleId, uint64_t, uint64_t) override {}
  void hit(RuleId id, uint64_t at, bool node, uint64_t) override {
    if (began && rule_key_text(id) == "primary" && at == 0 && node) ++node_hits;
  }
  bool began = false;
  int entered = 0, node_hits = 0;
};

// The expression form reads "a" and fails before "{"; the implication's expression then finds its
// primary "a" in the memo (the expression itself is not stored: it is seldom asked again).
TEST_F(Classes, TheImplicationReusesThePrimaryTheExpressionFormRead) {
  const std::string text = "a -> { b; }";
  AfterArrow events;
  {
    TraceScope scope(&events);
    auto r = constraint_expression(Span::of(text));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rest().offset, text.size());
    EXPECT_EQ(r.node().index(), ConstraintExpression::ConstraintExpressionArrow::index);
  }
  ASSERT_TRUE(events.began);
  EXPECT_EQ(events.entered, 0);
  EXPECT_GE(events.node_hits, 1);
}

// Nested ifs and implications parse or end in the depth failure inside the nesting; none may overflow
// the stack.
TEST_F(Classes, DeeplyNestedConstraintsEndWithoutACrash) {
  using ostrel::testing::nested;
  const size_t depth = 100000;
  for (const std::string& text : {nested("if (c) ", "x;", "", depth), nested("a -> { ", "x;", " }", depth),
                                  nested("foreach (a[i]) ", "x;", "", depth)}) {
    SCOPED_TRACE(text.substr(0, 16));
    parser_state().memo.clear();
    auto r = constraint_expression(Span::of(text));
    ostrel::testing::expect_whole_or_too_deep(r, text);
    if (!r.ok()) {
      EXPECT_GT(r.failure().report.front().span.offset, 0u);
    }
  }
}

// A package with an interface class, a virtual base class and a class that extends and implements
// them, with its constraints, constructor, virtual and extern methods, and the extern method's body
// outside the class; with_covergroup adds a covergroup that the constructor creates and the method
// samples.
std::string package_text(bool with_covergroup) {
  const std::string covergroup =
      with_covergroup ? "    covergroup cg;\n      coverpoint kind;\n    endgroup\n" : "";
  const std::string create = with_covergroup ? "      cg = new();\n" : "";
  const std::string sample = with_covergroup ? "    cg.sample();\n" : "";
  return R"(package net_pkg;
  interface class printable;
    pure virtual function string describe();
  endclass

  virtual class item_base;
    protected int id;
    function new(int id);
      this.id = id;
    endfunction
    pure virtual function int size();
  endclass

  class packet extends item_base implements printable;
    rand bit [7:0] len;
    rand bit [3:0] kind;
    rand bit [7:0] data[];
    rand bit parity;
    constraint c_len { len inside {[1:64]}; data.size() == len; }
    constraint c_kind { kind dist {0 := 5, [1:3] :/ 3, 4}; }
    constraint c_order { solve kind before len; kind == 0 -> len < 8; }
    constraint c_data { foreach (data[i]) data[i] != 8'hff; }
    constraint c_parity { if (kind > 2) { parity == 1; } else parity == 0; }
)" + covergroup +
         R"(    function new(int id);
      super.new(id);
)" + create +
         R"(    endfunction
    virtual function int size();
      return len;
    endfunction
    virtual function string describe();
      return $sformatf("packet %0d", id);
    endfunction
    extern function void post_randomize();
  endclass

  function void packet::post_randomize();
)" + sample +
         R"(  endfunction
endpackage
)";
}

TEST(ClassesEndToEnd, APackageOfClassesWithConstraintsParses) {
  ostrel::testing::TempDir dir;
  const auto [out, status] =
      ostrel::testing::run_program(OSTREL_KESTLE, {dir.write("net_pkg.sv", package_text(false)).string()});
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("parse succeeded"), std::string::npos) << out;
}

// Covergroups do not parse yet: enable this once a class item can be a covergroup.
TEST(ClassesEndToEnd, APackageOfClassesWithAnEmbeddedCovergroupParses) {
  ostrel::testing::TempDir dir;
  const auto [out, status] =
      ostrel::testing::run_program(OSTREL_KESTLE, {dir.write("net_pkg.sv", package_text(true)).string()});
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("parse succeeded"), std::string::npos) << out;
}

}  // namespace
}  // namespace ostrel::parser
