// Action blocks, and sequential and parallel blocks with their join keywords.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// The label after "begin", "fork", "end" or a join keyword: ":" and the block's name, both or neither.
constexpr auto block_label = colon_label(&identifier_as<BlockIdentifier>);

}  // namespace

// action_block ::= statement_or_null | [ statement ] else statement_or_null
// The else form first: a pass statement without an "else" is then read again as the first form, from
// the memo table.
OSTREL_RULE(ActionBlock, action_block, kFirstStatement | FirstSet(";")) {
  using U = ActionBlock;
  Choice<U> c(s);
  if (c.alt_union(&action_block_else)) return c.done();
  if (c.alt<U::StatementOrNull>(&statement_or_null)) return c.done();
  return c.fail();
}

// [ statement ] else statement_or_null
OSTREL_CASE_RULE(ActionBlock, ActionBlockElse, action_block_else, kFirstStatement) {
  OSTREL_OPT(pass, &statement);
  OSTREL_TRY(else_keyword, keyword(s, "else"));
  OSTREL_TRY(fail, statement_or_null(s));
  return ok(s, ActionBlockElse(std::move(pass), std::move(else_keyword), std::move(fail)));
}

// seq_block ::= begin [ : block_identifier ] { block_item_declaration } { statement_or_null } end
//               [ : block_identifier ]
// Declarations are tried only before the first statement.
OSTREL_RULE(SeqBlock, seq_block, FirstSet("b")) {
  OSTREL_TRY(begin, keyword(s, "begin"));
  OSTREL_OPT(label, block_label);
  OSTREL_MANY(decls, recovery_point(&block_item_declaration));
  OSTREL_MANY(stmts, recovery_point(&statement_or_null));
  OSTREL_TRY(end, keyword(s, "end"));
  OSTREL_OPT(end_label, block_label);
  return ok(s, SeqBlock(std::move(begin), std::move(label), std::move(decls), std::move(stmts),
                        std::move(end), std::move(end_label)));
}

// par_block ::= fork [ : block_identifier ] { block_item_declaration } { statement_or_null } join_keyword
//               [ : block_identifier ]
OSTREL_RULE(ParBlock, par_block, FirstSet("f")) {
  OSTREL_TRY(fork, keyword(s, "fork"));
  OSTREL_OPT(label, block_label);
  OSTREL_MANY(decls, recovery_point(&block_item_declaration));
  OSTREL_MANY(stmts, recovery_point(&statement_or_null));
  OSTREL_TRY(join, join_keyword(s));
  OSTREL_OPT(end_label, block_label);
  return ok(s, ParBlock(std::move(fork), std::move(label), std::move(decls), std::move(stmts),
                        std::move(join), std::move(end_label)));
}

// join_keyword ::= join | join_any | join_none
// The longer words first; the keyword boundary decides which one matches.
OSTREL_RULE(JoinKeyword, join_keyword, FirstSet("j")) {
  using U = JoinKeyword;
  Choice<U> c(s);
  if (c.alt<U::JoinAny>(kw("join_any"))) return c.done();
  if (c.alt<U::JoinNone>(kw("join_none"))) return c.done();
  if (c.alt<U::Join>(kw("join"))) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
