// Conditional statements: the if-else-if chain, its qualifier, and predicates with their pattern matches.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// else if ( cond_predicate ) statement_or_null: one else-if part, only where "if" comes right after
// "else".
PResult<Tuple<Keyword, Keyword, Paren<CondPredicate>, StatementOrNull>> else_if_part(Span s) {
  OSTREL_TRY(else_keyword, keyword(s, "else"));
  OSTREL_TRY(if_keyword, keyword(s, "if"));
  OSTREL_TRY(predicate, paren(s, &cond_predicate));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, Tuple<Keyword, Keyword, Paren<CondPredicate>, StatementOrNull>{
                   std::move(else_keyword), std::move(if_keyword), std::move(predicate), std::move(stmt)});
}

// An item of the statement's predicate: a predicate item (which reads no "&&" of "&&&") where "&&&"
// follows it, so that "&&&" separates the items; else an expression or pattern match as far as it
// reads, a conditional operator included.
PResult<ExpressionOrCondPattern> cond_predicate_item(Span s) {
  if (auto item = followed_by(&expression_or_cond_pattern_ternary, sym("&&&"))(s); item.ok()) return item;
  return expression_or_cond_pattern(s);
}

}  // namespace

// conditional_statement ::= [ unique_priority ] if ( cond_predicate ) statement_or_null
//   { else if ( cond_predicate ) statement_or_null } [ else statement_or_null ]
// The innermost if still being read takes an "else", so each binds to the nearest if without one; an
// else part that does not parse is left to the enclosing text.
OSTREL_RULE(ConditionalStatement, conditional_statement, FirstSet("iup")) {
  OSTREL_OPT(qualifier, &unique_priority);
  OSTREL_TRY(if_keyword, keyword(s, "if"));
  OSTREL_TRY(predicate, paren(s, &cond_predicate));
  OSTREL_TRY(stmt, statement_or_null(s));
  OSTREL_MANY(else_ifs, &else_if_part);
  OSTREL_OPT(else_part, sequence_of(kw("else"), &statement_or_null));
  return ok(s, ConditionalStatement(std::move(qualifier), std::move(if_keyword), std::move(predicate),
                                    std::move(stmt), std::move(else_ifs), std::move(else_part)));
}

// unique_priority ::= unique | unique0 | priority
OSTREL_RULE(UniquePriority, unique_priority, FirstSet("up")) {
  using U = UniquePriority;
  Choice<U> c(s);
  if (c.alt<U::Unique0>(kw("unique0"))) return c.done();
  if (c.alt<U::Unique>(kw("unique"))) return c.done();
  if (c.alt<U::Priority>(kw("priority"))) return c.done();
  return c.fail();
}

namespace {

PResult<CondPredicate> cond_predicate_generic(Span s) {
  OSTREL_TRY(items, list(s, "&&&", &cond_predicate_item));
  return ok(s, CondPredicate(std::move(items)));
}

// The predicate at s where the expression there is followed by ")" and holds no "&&&" in its text: the
// one item is that expression. A predicate item, which reads a part of the expression's text, has no
// "&&&" after it then; the pattern match's expression is the same expression (no expression form tries
// the pattern match, so its guard changes nothing there), with no "matches" after it; and no "&&&" goes
// on after the item. The refusals after the item lie where it ends.
PResult<CondPredicate> cond_predicate_fast(Span s) {
  using I = ExpressionOrCondPattern;
  PResult<Expression> e = expression(s);
  if (!e.ok()) return e.recoverable() ? cond_predicate_generic(s) : PResult<CondPredicate>(e.take_failure());
  const Span end = e.rest();
  if (!end.rest.starts_with(')') ||
      s.rest.substr(0, end.offset - s.offset).find("&&&") != std::string_view::npos) {
    return cond_predicate_generic(s);
  }
  note_refusal(end, TriedItem::keyword("matches"));
  note_refusal(end, TriedItem::symbol("&&&"));
  return ok(end, CondPredicate(List<Symbol, I>{I(I::Expression{}, e.take_node()), {}}));
}

}  // namespace

// cond_predicate ::= expression_or_cond_pattern { &&& expression_or_cond_pattern }
OSTREL_GUARDED_RULE(CondPredicate, cond_predicate, kFirstExpression) {
  return with_fast_path<CondPredicate>("cond_predicate", s, &cond_predicate_fast, &cond_predicate_generic);
}

// expression_or_cond_pattern ::= expression | cond_pattern
// The pattern match first, so that "matches" after the expression is read.
OSTREL_RULE(ExpressionOrCondPattern, expression_or_cond_pattern, kFirstExpression) {
  using U = ExpressionOrCondPattern;
  Choice<U> c(s);
  if (c.alt<U::CondPattern>(&cond_pattern)) return c.done();
  if (c.alt<U::Expression>(&expression)) return c.done();
  return c.fail();
}

// cond_pattern ::= expression matches pattern
// Guarded: a conditional operator in the expression tries its own predicate here again, and is refused.
OSTREL_GUARDED_RULE(CondPattern, cond_pattern, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  OSTREL_TRY(matches, keyword(s, "matches"));
  OSTREL_TRY(pat, pattern(s));
  return ok(s, CondPattern(std::move(expr), std::move(matches), std::move(pat)));
}

}  // namespace ostrel::parser
