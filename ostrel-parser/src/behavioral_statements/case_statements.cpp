// Case statements in their normal, matches and inside forms with their items, randcase statements and
// open range lists.
#include "behavioral_statements/statement_shapes.hpp"
#include "declarations/plain_value_ranges.hpp"
#include "expressions/name_primary.hpp"
#include "expressions/numbers.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

// case_statement ::= [ unique_priority ] case_keyword ( case_expression ) case_item { case_item } endcase
//   | [ unique_priority ] case_keyword ( case_expression ) matches case_pattern_item { case_pattern_item }
//     endcase
//   | [ unique_priority ] case ( case_expression ) inside case_inside_item { case_inside_item } endcase
// "matches" and "inside" are reserved where the other forms exist, so no item of the normal form starts
// with them; under the older word sets the normal form, tried first, takes them as names.
OSTREL_RULE(CaseStatement, case_statement, FirstSet("cup")) {
  using U = CaseStatement;
  Choice<U> c(s);
  if (c.alt_union(&case_statement_normal)) return c.done();
  if (c.alt_union(&case_statement_matches)) return c.done();
  if (c.alt_union(&case_statement_inside)) return c.done();
  return c.fail();
}

// [ unique_priority ] case_keyword ( case_expression ) case_item { case_item } endcase
OSTREL_CASE_RULE(CaseStatement, CaseStatementNormal, case_statement_normal, FirstSet("cup")) {
  OSTREL_OPT(qualifier, &unique_priority);
  OSTREL_TRY(case_kw, case_keyword(s));
  OSTREL_TRY(expr, paren(s, &case_expression));
  OSTREL_TRY(first, case_item(s));
  OSTREL_MANY(items, recovery_point(&case_item));
  OSTREL_TRY(endcase, keyword(s, "endcase"));
  return ok(s, CaseStatementNormal(std::move(qualifier), std::move(case_kw), std::move(expr),
                                   std::move(first), std::move(items), std::move(endcase)));
}

// [ unique_priority ] case_keyword ( case_expression ) matches case_pattern_item { case_pattern_item }
// endcase
OSTREL_CASE_RULE(CaseStatement, CaseStatementMatches, case_statement_matches, FirstSet("cup")) {
  OSTREL_OPT(qualifier, &unique_priority);
  OSTREL_TRY(case_kw, case_keyword(s));
  OSTREL_TRY(expr, paren(s, &case_expression));
  OSTREL_TRY(matches, keyword(s, "matches"));
  OSTREL_TRY(first, case_pattern_item(s));
  OSTREL_MANY(items, recovery_point(&case_pattern_item));
  OSTREL_TRY(endcase, keyword(s, "endcase"));
  return ok(
      s, CaseStatementMatches(std::move(qualifier), std::move(case_kw), std::move(expr), std::move(matches),
                              std::move(first), std::move(items), std::move(endcase)));
}

// [ unique_priority ] case ( case_expression ) inside case_inside_item { case_inside_item } endcase
// Only the keyword "case" opens this form.
OSTREL_CASE_RULE(CaseStatement, CaseStatementInside, case_statement_inside, FirstSet("cup")) {
  OSTREL_OPT(qualifier, &unique_priority);
  OSTREL_TRY(case_kw, keyword(s, "case"));
  OSTREL_TRY(expr, paren(s, &case_expression));
  OSTREL_TRY(inside, keyword(s, "inside"));
  OSTREL_TRY(first, case_inside_item(s));
  OSTREL_MANY(items, recovery_point(&case_inside_item));
  OSTREL_TRY(endcase, keyword(s, "endcase"));
  return ok(s,
            CaseStatementInside(std::move(qualifier), std::move(case_kw), std::move(expr), std::move(inside),
                                std::move(first), std::move(items), std::move(endcase)));
}

// case_keyword ::= case | casez | casex
// The keyword test keeps "case" from the start of the other two; it is tried last all the same.
OSTREL_RULE(CaseKeyword, case_keyword, FirstSet("c")) {
  using U = CaseKeyword;
  Choice<U> c(s);
  if (c.alt<U::Casez>(kw("casez"))) return c.done();
  if (c.alt<U::Casex>(kw("casex"))) return c.done();
  if (c.alt<U::Case>(kw("case"))) return c.done();
  return c.fail();
}

// case_expression ::= expression
OSTREL_RULE(CaseExpression, case_expression, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  return ok(s, CaseExpression(std::move(expr)));
}

namespace {

// Whether the text after a label ends the label's expression and is the separator or the colon of a
// label list: "," or ":" but not "::".
bool at_label_end(const Span& s) {
  const std::string_view r = s.rest;
  return r.starts_with(',') || (r.starts_with(':') && !r.starts_with("::"));
}

// The expression at s where a number of a common shape or a simple name stands there with "," or ":"
// (no "::") after it (plain_operand_before): a name there is no call, cast, pattern's type or scoped
// name, and no pattern form goes on after the primary either.
Opt<PResult<Expression>> plain_label(Span s) { return plain_operand_before(s, &at_label_end); }

// The first bytes of the labels that plain_label reads.
constexpr FirstSet kFirstPlainLabel = kFirstSimpleIdentifier | kFirstDigit;

// What generic gives at s (a case item's label, an open range list's range), built at once where
// plain_label reads it: the label's expression wrapped by wrap.
template <class T, class Wrap>
PResult<T> plain_label_or(const char* rule, Span s, PResult<T> (*generic)(const Span&), Wrap wrap) {
  if (!kFirstPlainLabel.admits(s)) return generic(s);
  return with_fast_path<T>(
      rule, s,
      [generic, wrap](Span at) -> PResult<T> {
        Opt<PResult<Expression>> e = plain_label(at);
        if (!e) return generic(at);
        const Span end = e->rest();
        return ok(end, wrap(e->take_node()));
      },
      generic);
}

PResult<CaseItemExpression> case_item_label(Span s) {
  return plain_label_or<CaseItemExpression>("case_item_label", s, &case_item_expression,
                                            [](Expression e) { return CaseItemExpression(std::move(e)); });
}

// A value range's bracket form needs "[" first.
PResult<OpenValueRange> open_value_range_label(Span s) {
  return plain_label_or<OpenValueRange>("open_value_range_label", s, &open_value_range, [](Expression e) {
    return OpenValueRange(ValueRange(ValueRange::Expression{}, std::move(e)));
  });
}

}  // namespace

// case_item ::= case_item_expression { , case_item_expression } : statement_or_null
//             | default [ : ] statement_or_null
// At "endcase" (or another closing word) no expression and no "default" starts
// (shapes::refused_at_closing_word).
namespace {

// The item of a case statement of any kind (T) read where the reserved word "default" stands: no
// expression, pattern or range starts with it, so the item's first form fails there, refusing the word
// as a name at its start, and the default item, which reads past it, is the result. Where the default
// item fails, or "default" is no reserved word, the generic body runs.
template <class T, class G>
PResult<T> default_item_first(const char* rule, Span s, G&& generic) {
  if (!s.rest.starts_with("default")) return generic(s);
  const std::string_view word = s.rest.substr(0, shapes::word_length(s.rest));
  if (word != "default" || !is_keyword(word)) return generic(s);
  return with_fast_path<T>(
      rule, s,
      [&generic](Span at) -> PResult<T> {
        auto r = case_item_default(at);
        if (!r.ok()) return r.recoverable() ? generic(at) : r.take_failure();
        return ok(r.rest(), T(typename T::CaseItemDefault{}, r.take_node()));
      },
      generic);
}

PResult<CaseItem> case_item_generic(Span s) {
  using U = CaseItem;
  Choice<U> c(s);
  if (c.alt_union(&case_item_nondefault)) return c.done();
  if (c.alt<U::CaseItemDefault>(&case_item_default)) return c.done();
  return c.fail();
}

}  // namespace

// Where "default" stands, the default item (default_item_first).
OSTREL_RULE(CaseItem, case_item, kFirstExpression) {
  if (s.rest.starts_with('d'))
    return default_item_first<CaseItem>("case_item_default_first", s, &case_item_generic);
  return shapes::refused_at_closing_word<CaseItem>("case_item", s, &case_item_generic);
}

// case_item_expression { , case_item_expression } : statement_or_null
OSTREL_GUARDED_CASE_RULE(CaseItem, CaseItemNondefault, case_item_nondefault, kFirstExpression) {
  OSTREL_TRY(exprs, list(s, ",", &case_item_label));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, CaseItemNondefault(std::move(exprs), std::move(colon), std::move(stmt)));
}

// case_pattern_item ::= pattern [ &&& expression ] : statement_or_null | default [ : ] statement_or_null
namespace {

PResult<CasePatternItem> case_pattern_item_generic(Span s) {
  using U = CasePatternItem;
  Choice<U> c(s);
  if (c.alt_union(&case_pattern_item_nondefault)) return c.done();
  if (c.alt<U::CaseItemDefault>(&case_item_default)) return c.done();
  return c.fail();
}

}  // namespace

// Where "default" stands, the default item (default_item_first).
OSTREL_RULE(CasePatternItem, case_pattern_item, kFirstExpression | FirstSet(".")) {
  return default_item_first<CasePatternItem>("case_pattern_item_default_first", s,
                                             &case_pattern_item_generic);
}

namespace {

// The pattern of a case pattern item: a pattern whose constant expression reads no "&&" of "&&&" where
// "&&&" follows it, so that "&&&" starts the item's condition ("a &&& b" is no "a && &b" there); else a
// pattern as far as it reads.
PResult<Pattern> case_item_pattern(Span s) {
  if (auto pat = followed_by(&predicate_pattern, sym("&&&"))(s); pat.ok()) return pat;
  return pattern(s);
}

}  // namespace

// pattern [ &&& expression ] : statement_or_null
OSTREL_GUARDED_CASE_RULE(CasePatternItem, CasePatternItemNondefault, case_pattern_item_nondefault,
                         kFirstExpression | FirstSet(".")) {
  OSTREL_TRY(pat, case_item_pattern(s));
  OSTREL_OPT(condition, sequence_of(sym("&&&"), &expression));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(
      s, CasePatternItemNondefault(std::move(pat), std::move(condition), std::move(colon), std::move(stmt)));
}

// case_inside_item ::= open_range_list : statement_or_null | default [ : ] statement_or_null
namespace {

PResult<CaseInsideItem> case_inside_item_generic(Span s) {
  using U = CaseInsideItem;
  Choice<U> c(s);
  if (c.alt_union(&case_inside_item_nondefault)) return c.done();
  if (c.alt<U::CaseItemDefault>(&case_item_default)) return c.done();
  return c.fail();
}

}  // namespace

// Where "default" stands, the default item (default_item_first).
OSTREL_RULE(CaseInsideItem, case_inside_item, kFirstExpression | FirstSet("[")) {
  return default_item_first<CaseInsideItem>("case_inside_item_default_first", s, &case_inside_item_generic);
}

// open_range_list : statement_or_null
OSTREL_GUARDED_CASE_RULE(CaseInsideItem, CaseInsideItemNondefault, case_inside_item_nondefault,
                         kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(ranges, open_range_list(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, CaseInsideItemNondefault(std::move(ranges), std::move(colon), std::move(stmt)));
}

// default [ : ] statement_or_null: the default item of all three item kinds, whose memo entry holds the
// record that each of their unions takes.
OSTREL_RULE(CaseItemDefault, case_item_default, FirstSet("d")) {
  OSTREL_TRY(default_keyword, keyword(s, "default"));
  OSTREL_OPT(colon, sym(":"));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, CaseItemDefault(std::move(default_keyword), std::move(colon), std::move(stmt)));
}

// case_item_expression ::= expression
OSTREL_RULE(CaseItemExpression, case_item_expression, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  return ok(s, CaseItemExpression(std::move(expr)));
}

// randcase_statement ::= randcase randcase_item { randcase_item } endcase
OSTREL_RULE(RandcaseStatement, randcase_statement, FirstSet("r")) {
  OSTREL_TRY(randcase, keyword(s, "randcase"));
  OSTREL_TRY(first, randcase_item(s));
  OSTREL_MANY(items, recovery_point(&randcase_item));
  OSTREL_TRY(endcase, keyword(s, "endcase"));
  return ok(s,
            RandcaseStatement(std::move(randcase), std::move(first), std::move(items), std::move(endcase)));
}

// randcase_item ::= expression : statement_or_null
OSTREL_GUARDED_RULE(RandcaseItem, randcase_item, kFirstExpression) {
  OSTREL_TRY(weight, expression(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, RandcaseItem(std::move(weight), std::move(colon), std::move(stmt)));
}

// open_range_list ::= open_value_range { , open_value_range }
OSTREL_GUARDED_RULE(OpenRangeList, open_range_list, kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(ranges, list(s, ",", &open_value_range_label));
  return ok(s, OpenRangeList(std::move(ranges)));
}

// open_value_range ::= value_range
OSTREL_RULE(OpenValueRange, open_value_range, kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(range, value_range(s));
  return ok(s, OpenValueRange(std::move(range)));
}

}  // namespace ostrel::parser
