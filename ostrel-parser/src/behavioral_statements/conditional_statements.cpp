// Conditional statements: the if-else-if chain, its qualifier, and predicates with their pattern matches.
#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "source_text/leading_keyword.hpp"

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
namespace {

PResult<ConditionalStatement> conditional_statement_generic(Span s) {
  OSTREL_OPT(qualifier, &unique_priority);
  OSTREL_TRY(if_keyword, keyword(s, "if"));
  OSTREL_TRY(predicate, paren(s, &cond_predicate));
  OSTREL_TRY(stmt, statement_or_null(s));
  OSTREL_MANY(else_ifs, &else_if_part);
  OSTREL_OPT(else_part, sequence_of(kw("else"), &statement_or_null));
  return ok(s, ConditionalStatement(std::move(qualifier), std::move(if_keyword), std::move(predicate),
                                    std::move(stmt), std::move(else_ifs), std::move(else_part)));
}

// Whether t starts with the word "else" followed by the word "if", a comment or the end of the text:
// where an else-if part may stand, or where the text cannot tell it from a plain else part.
bool may_be_else_if(std::string_view t) noexcept {
  size_t i = 4;
  while (i < t.size() && is_blank(t[i])) ++i;
  return i == t.size() || t[i] == '/' || t.substr(i, shapes::word_length(t.substr(i))) == "if";
}

// The rest of a statement that "if" opens where an else-if part may follow its first statement: the
// else-if parts and the else part read as the generic body reads them.
[[gnu::noinline]] PResult<ConditionalStatement> else_if_chain(Span s, Keyword if_keyword,
                                                              Paren<CondPredicate> predicate,
                                                              PResult<StatementOrNull>& stmt) {
  s = stmt.rest();
  OSTREL_MANY(else_ifs, &else_if_part);
  OSTREL_OPT(else_part, sequence_of(kw("else"), &statement_or_null));
  return ok(s, ConditionalStatement(Opt<UniquePriority>{}, std::move(if_keyword), std::move(predicate),
                                    stmt.take_node(), std::move(else_ifs), std::move(else_part)));
}

// A statement that "if" opens: the qualifier is refused by its first byte; after
// the first statement either no word "else" stands, where the else-if parts and the else part refuse
// what stands there, or "else" and no "if" after it, where the else-if part refuses what follows "else"
// and the else part reads it and its statement. Where an else-if part may stand, the parts are read as
// the generic body reads them (else_if_chain); where the else part's statement fails (which leaves the
// "else" to the enclosing text), the generic body runs.
[[gnu::noinline]] PResult<ConditionalStatement> conditional_statement_fast(Span s) {
  PResult<Keyword> if_keyword = keyword(s, "if");
  if (!if_keyword.ok()) return conditional_statement_generic(s);
  PResult<Paren<CondPredicate>> predicate = paren(if_keyword.rest(), &cond_predicate);
  if (!predicate.ok()) return predicate.take_failure();
  PResult<StatementOrNull> stmt = statement_or_null(predicate.rest());
  if (!stmt.ok()) return stmt.take_failure();
  Span rest = stmt.rest();
  Opt<Tuple<Keyword, StatementOrNull>> else_part;
  if (shapes::word_length(rest.rest) == 4 && rest.rest.starts_with("else")) {
    if (may_be_else_if(rest.rest))
      return else_if_chain(s, if_keyword.take_node(), predicate.take_node(), stmt);
    PResult<Keyword> else_keyword = keyword(rest, "else");
    if (!else_keyword.ok()) return conditional_statement_generic(s);
    note_refusal(else_keyword.rest(), TriedItem::keyword("if"));
    PResult<StatementOrNull> otherwise = statement_or_null(else_keyword.rest());
    if (!otherwise.ok())
      return otherwise.recoverable() ? conditional_statement_generic(s) : otherwise.take_failure();
    rest = otherwise.rest();
    else_part = Tuple<Keyword, StatementOrNull>{else_keyword.take_node(), otherwise.take_node()};
  } else {
    note_refusal(rest, TriedItem::keyword("else"));
  }
  return ok(rest, ConditionalStatement(Opt<UniquePriority>{}, if_keyword.take_node(), predicate.take_node(),
                                       stmt.take_node(), {}, std::move(else_part)));
}

}  // namespace

OSTREL_RULE(ConditionalStatement, conditional_statement, FirstSet("iup")) {
  if (!s.rest.starts_with("if") || leading_keyword(s) != "if") return conditional_statement_generic(s);
  return with_fast_path<ConditionalStatement>("conditional_statement", s, &conditional_statement_fast,
                                              &conditional_statement_generic);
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
