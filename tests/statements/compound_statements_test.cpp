// Tests of the compound, loop, jump, wait, trigger and disable statements that a golden case cannot show:
// the reading of "inside" under the words of another language version, and every statement form in one
// procedural block, each reaching its own statement item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/keywords.hpp"
#include "framework/parser.hpp"
#include "tools/rule_fixture.hpp"

namespace ostrel::parser {
namespace {

using CompoundStatements = ostrel::testing::RuleTest;

// The same text is parsed twice, first with the older words pushed and then with them popped. The
// first parse is followed down the tree to the identifier, since success alone would not show how
// "inside" was read.
TEST_F(CompoundStatements, InsideIsANameOnlyWhereTheVersionLeavesItUnreserved) {
  const std::string text = "case (x) inside: y = 1; endcase";
  push_version("1364-2005");
  auto r = case_statement(Span::of(text));
  ASSERT_TRUE(r.ok());
  // A rule may succeed on a prefix, so the end offset is compared too: the parse must have taken
  // everything up to and including "endcase".
  EXPECT_EQ(r.rest().offset, text.size());
  // Each get_if gives null when the node holds another alternative, so an ASSERT_NE stands before
  // each pointer is used and ends the test there.
  const CaseStatementNormal* normal = r.node().get_if<CaseStatement::CaseStatementNormal>();
  ASSERT_NE(normal, nullptr);
  // The first case item is kept in first and further ones in items, so a case with one item leaves
  // items empty. The expressions of an item are split the same way into first and rest.
  EXPECT_TRUE(normal->items.empty());
  const CaseItemNondefault* item = normal->first.get_if<CaseItem::CaseItemNondefault>();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->exprs.rest.empty());
  const Primary* name = item->exprs.first.expr.get_if<Expression::Primary>();
  ASSERT_NE(name, nullptr);
  const PrimaryHierarchical* hier = name->get_if<Primary::PrimaryHierarchical>();
  ASSERT_NE(hier, nullptr);
  const SimpleIdentifier* id = hier->id.id.get_if<Identifier::SimpleIdentifier>();
  ASSERT_NE(id, nullptr);
  // The identifier holds a location, not its spelling; the spelling is read back out of the text
  // that was parsed.
  EXPECT_EQ(id->loc.str(text), "inside");

  // Under the default words "inside" is reserved: no form reads it as an item, and the inside form
  // finds no range list at ":".
  pop_version();
  // The same rule is asked at offset 0 of the same text again, so the memo is emptied to make the
  // second answer come from a fresh parse.
  parser_state().memo.clear();
  EXPECT_FALSE(case_statement(Span::of(text)).ok());
}

// One statement of each form, with the statement item it must reach.
struct Form {
  // A whole statement with its own terminator, since the texts are joined into one block with
  // nothing but blanks and line feeds between them.
  const char* text;
  // Index of the alternative within StatementItem, compared with the index of the parsed item.
  uint32_t item;
};

// Both the block's text and the expected items come from this one list, so position i in it must
// be statement i of the block.
const std::vector<Form>& every_form() {
  using I = StatementItem;
  // An entry must add exactly one statement to the block; a null statement inside a form, as in
  // "casez (s) 1: ; endcase", adds none. Similar texts part here: "a <= b;" is a nonblocking
  // assignment, "cb.req <= ##1 1'b0;" a clocking drive, and "##2 cb.req <= 1'b1;" a timing control
  // statement because the delay comes first.
  static const std::vector<Form> forms = {
      {"a = b;", I::BlockingAssignment::index},
      {"a += 1;", I::BlockingAssignment::index},
      {"a <= b;", I::NonblockingAssignment::index},
      {"assign a = b;", I::ProceduralContinuousAssignment::index},
      {"deassign a;", I::ProceduralContinuousAssignment::index},
      {"force a = 1;", I::ProceduralContinuousAssignment::index},
      {"release a;", I::ProceduralContinuousAssignment::index},
      {"case (s) 0, 1: a = 0; default a = 1; endcase", I::CaseStatement::index},
      {"casez (s) 1: ; endcase", I::CaseStatement::index},
      {"priority case (v) matches tagged T .n &&& n > 0: a = n; default: ; endcase", I::CaseStatement::index},
      {"unique case (s) inside [0:3], 5: a = 1; endcase", I::CaseStatement::index},
      {"if (a) b = 1; else if (c) b = 2; else b = 3;", I::ConditionalStatement::index},
      {"unique0 if (v matches '{.x, .*}) b = x;", I::ConditionalStatement::index},
      {"a++;", I::IncOrDecExpression::index},
      {"--a;", I::IncOrDecExpression::index},
      {"f(1, 2);", I::SubroutineCallStatement::index},
      {"void'(g(a));", I::SubroutineCallStatement::index},
      {"disable blk;", I::DisableStatement::index},
      {"disable fork;", I::DisableStatement::index},
      {"-> e;", I::EventTrigger::index},
      {"->> #1 e;", I::EventTrigger::index},
      {"forever #5 clk = ~clk;", I::LoopStatement::index},
      {"repeat (3) a++;", I::LoopStatement::index},
      {"while (a) a--;", I::LoopStatement::index},
      {"for (int i = 0, j = 1; i < 4; i++, j += 2) ;", I::LoopStatement::index},
      {"do a++; while (a < 4);", I::LoopStatement::index},
      {"foreach (m[i, j]) m[i][j] = '{default: 0};", I::LoopStatement::index},
      {"return;", I::JumpStatement::index},
      {"break;", I::JumpStatement::index},
      {"continue;", I::JumpStatement::index},
      {"fork a = 1; b = 2; join_none", I::ParBlock::index},
      {"#5 a = 1;", I::ProceduralTimingControlStatement::index},
      {"@(posedge clk or negedge rst) a = 0;", I::ProceduralTimingControlStatement::index},
      {"begin : named int k; k = 1; end : named", I::SeqBlock::index},
      {"wait (ready) a = 1;", I::WaitStatement::index},
      {"wait fork;", I::WaitStatement::index},
      {"wait_order (e1, e2) else $error;", I::WaitStatement::index},
      {"##2 cb.req <= 1'b1;", I::ProceduralTimingControlStatement::index},
      {"cb.req <= ##1 1'b0;", I::ClockingDrive::index},
      {"randsequence () main : a := 2 { a++; } | b; a : { }; b : repeat (2) a; endsequence",
       I::RandsequenceStatement::index},
      {"randcase 3: a = 1; 1: a = 2; endcase", I::RandcaseStatement::index},
  };
  return forms;
}

TEST_F(CompoundStatements, AnInitialBlockOfEveryStatementFormParsesWhole) {
  std::string text = "initial begin\n";
  for (const Form& f : every_form()) text += std::string("  ") + f.text + "\n";
  text += "end\n";
  auto r = initial_construct(Span::of(text));
  // The offset counts from the start of the joined text, where each form begins a new line, so it
  // leads to the form that stopped the parse.
  ASSERT_TRUE(r.ok()) << "failed at " << r.failure().report.front().span.offset;
  EXPECT_EQ(r.rest().offset, text.size());

  const Statement* body = r.node().stmt.get_if<StatementOrNull::Statement>();
  ASSERT_NE(body, nullptr);
  const SeqBlock* block = body->item.get_if<StatementItem::SeqBlock>();
  ASSERT_NE(block, nullptr);
  // The counts must agree before the loop, which indexes the list by the block's positions; a form
  // read as two statements would shift all those after it.
  ASSERT_EQ(block->stmts.size(), every_form().size());
  for (size_t i = 0; i < block->stmts.size(); ++i) {
    SCOPED_TRACE(every_form()[i].text);
    const Statement* stmt = block->stmts[i].get_if<StatementOrNull::Statement>();
    ASSERT_NE(stmt, nullptr);
    // A mismatch does not stop the loop, so one run reports every form that reached the wrong
    // item, each named by its trace. For i = 2 the text is "a <= b;" and the item must be
    // NonblockingAssignment.
    EXPECT_EQ(stmt->item.index(), every_form()[i].item);
  }
}

}  // namespace
}  // namespace ostrel::parser
