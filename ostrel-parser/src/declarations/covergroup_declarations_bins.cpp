// Covergroups: the bins forms of cover points, transitions, select expressions, and the covergroup
// expressions and value ranges beneath them.
#include "declarations/covergroup_declarations.hpp"
#include "declarations/plain_value_ranges.hpp"
#include "framework/fast_path.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// [ [ covergroup_expression ] ] after a bin's name, all or nothing; the count inside may be absent.
PResult<Bracket<Opt<CovergroupExpression>>> bin_size(Span s) {
  return bracket(s, [](Span s) { return optional(s, &covergroup_expression); });
}

// "[" "]" after the name of a transition bin: it takes no count.
constexpr auto empty_brackets = sequence_of(sym("["), sym("]"));

// The covergroup expression in the role T.
template <class T>
PResult<T> covergroup_expression_as(Span s) {
  OSTREL_TRY(expr, covergroup_expression(s));
  return ok(s, T(std::move(expr)));
}

// matches integer_covergroup_expression, all or nothing.
constexpr auto matches_part = sequence_of(kw("matches"), &integer_covergroup_expression);

// "[" repetition repeat_range "]" after a transition item, the repetition token given.
template <class R>
PResult<R> repetition_form(Span s, const char* token) {
  OSTREL_TRY(item, trans_item(s));
  OSTREL_TRY(repeat, bracket(s, [token](Span s) { return sequence(s, sym(token), &repeat_range); }));
  return ok(s, R(std::move(item), std::move(repeat)));
}

// The parts of a bins form after its "=", and its record R built with the parts before them. Kept out of
// the rule bodies, whose frames they would make too large for deep nesting.
template <class R, class... Head>
[[gnu::noinline]] PResult<R> value_list_after(Span s, Head... head) {
  OSTREL_TRY(ranges, brace(s, &covergroup_range_list));
  OSTREL_OPT(with, sequence_of(kw("with"), in_paren(&with_covergroup_expression)));
  OSTREL_OPT(iff, iff_guard);
  return ok(s, R(std::move(head)..., std::move(ranges), std::move(with), std::move(iff)));
}
template <class R, class... Head>
[[gnu::noinline]] PResult<R> cover_point_after(Span s, Head... head) {
  OSTREL_TRY(cover_point, identifier_as<CoverPointIdentifier>(s));
  OSTREL_TRY(kw_with, keyword(s, "with"));
  OSTREL_TRY(filter, paren(s, &with_covergroup_expression));
  OSTREL_OPT(iff, iff_guard);
  return ok(s, R(std::move(head)..., std::move(cover_point), std::move(kw_with), std::move(filter),
                 std::move(iff)));
}
template <class R, class... Head>
[[gnu::noinline]] PResult<R> set_after(Span s, Head... head) {
  OSTREL_TRY(set, set_covergroup_expression(s));
  OSTREL_OPT(iff, iff_guard);
  return ok(s, R(std::move(head)..., std::move(set), std::move(iff)));
}
template <class R, class... Head>
[[gnu::noinline]] PResult<R> trans_list_after(Span s, Head... head) {
  OSTREL_TRY(transitions, trans_list(s));
  OSTREL_OPT(iff, iff_guard);
  return ok(s, R(std::move(head)..., std::move(transitions), std::move(iff)));
}

}  // namespace

// bins_or_options ::= [ wildcard ] bins_keyword bin_identifier [ [ [ covergroup_expression ] ] ] =
//   { covergroup_range_list } [ with ( with_covergroup_expression ) ] [ iff ( expression ) ]
// A "with" without its parenthesised filter is no part of the form, which then ends after "}".
OSTREL_CASE_RULE(BinsOrOptions, BinsOrOptionsCovergroup, bins_or_options_covergroup,
                 kFirstBinsKeyword | FirstSet("w")) {
  OSTREL_OPT(wild, &wildcard);
  OSTREL_TRY(bins, bins_keyword(s));
  OSTREL_TRY(name, identifier_as<BinIdentifier>(s));
  OSTREL_OPT(size, &bin_size);
  OSTREL_TRY(eq, symbol(s, "="));
  return value_list_after<BinsOrOptionsCovergroup>(s, std::move(wild), std::move(bins), std::move(name),
                                                   std::move(size), std::move(eq));
}

// [ wildcard ] bins_keyword bin_identifier [ [ [ covergroup_expression ] ] ] = cover_point_identifier
//   with ( with_covergroup_expression ) [ iff ( expression ) ]
OSTREL_CASE_RULE(BinsOrOptions, BinsOrOptionsCoverPoint, bins_or_options_cover_point,
                 kFirstBinsKeyword | FirstSet("w")) {
  OSTREL_OPT(wild, &wildcard);
  OSTREL_TRY(bins, bins_keyword(s));
  OSTREL_TRY(name, identifier_as<BinIdentifier>(s));
  OSTREL_OPT(size, &bin_size);
  OSTREL_TRY(eq, symbol(s, "="));
  return cover_point_after<BinsOrOptionsCoverPoint>(s, std::move(wild), std::move(bins), std::move(name),
                                                    std::move(size), std::move(eq));
}

// [ wildcard ] bins_keyword bin_identifier [ [ [ covergroup_expression ] ] ] = set_covergroup_expression
//   [ iff ( expression ) ]
OSTREL_CASE_RULE(BinsOrOptions, BinsOrOptionsSetCovergroup, bins_or_options_set_covergroup,
                 kFirstBinsKeyword | FirstSet("w")) {
  OSTREL_OPT(wild, &wildcard);
  OSTREL_TRY(bins, bins_keyword(s));
  OSTREL_TRY(name, identifier_as<BinIdentifier>(s));
  OSTREL_OPT(size, &bin_size);
  OSTREL_TRY(eq, symbol(s, "="));
  return set_after<BinsOrOptionsSetCovergroup>(s, std::move(wild), std::move(bins), std::move(name),
                                               std::move(size), std::move(eq));
}

// [ wildcard ] bins_keyword bin_identifier [ [ ] ] = trans_list [ iff ( expression ) ]
OSTREL_CASE_RULE(BinsOrOptions, BinsOrOptionsTransList, bins_or_options_trans_list,
                 kFirstBinsKeyword | FirstSet("w")) {
  OSTREL_OPT(wild, &wildcard);
  OSTREL_TRY(bins, bins_keyword(s));
  OSTREL_TRY(name, identifier_as<BinIdentifier>(s));
  OSTREL_OPT(size, empty_brackets);
  OSTREL_TRY(eq, symbol(s, "="));
  return trans_list_after<BinsOrOptionsTransList>(s, std::move(wild), std::move(bins), std::move(name),
                                                  std::move(size), std::move(eq));
}

// bins_keyword bin_identifier [ [ [ covergroup_expression ] ] ] = default [ iff ( expression ) ]
OSTREL_CASE_RULE(BinsOrOptions, BinsOrOptionsDefault, bins_or_options_default, kFirstBinsKeyword) {
  OSTREL_TRY(bins, bins_keyword(s));
  OSTREL_TRY(name, identifier_as<BinIdentifier>(s));
  OSTREL_OPT(size, &bin_size);
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(kw_default, keyword(s, "default"));
  OSTREL_OPT(iff, iff_guard);
  return ok(s, BinsOrOptionsDefault(std::move(bins), std::move(name), std::move(size), std::move(eq),
                                    std::move(kw_default), std::move(iff)));
}

// bins_keyword bin_identifier = default sequence [ iff ( expression ) ]
OSTREL_CASE_RULE(BinsOrOptions, BinsOrOptionsDefaultSequence, bins_or_options_default_sequence,
                 kFirstBinsKeyword) {
  OSTREL_TRY(bins, bins_keyword(s));
  OSTREL_TRY(name, identifier_as<BinIdentifier>(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(kw_default, keyword(s, "default"));
  OSTREL_TRY(kw_sequence, keyword(s, "sequence"));
  OSTREL_OPT(iff, iff_guard);
  return ok(s, BinsOrOptionsDefaultSequence(std::move(bins), std::move(name), std::move(eq),
                                            std::move(kw_default), std::move(kw_sequence), std::move(iff)));
}

// bins_keyword ::= bins | illegal_bins | ignore_bins
OSTREL_RULE(BinsKeyword, bins_keyword, kFirstBinsKeyword) {
  return one_of_keywords<BinsKeyword>(s, "bins", "illegal_bins", "ignore_bins");
}

// wildcard
OSTREL_RULE(Wildcard, wildcard, FirstSet("w")) {
  OSTREL_TRY(kw_wildcard, keyword(s, "wildcard"));
  return ok(s, Wildcard(std::move(kw_wildcard)));
}

// trans_list ::= ( trans_set ) { , ( trans_set ) }
OSTREL_RULE(TransList, trans_list, FirstSet("(")) {
  OSTREL_TRY(sets, list(s, ",", in_paren(&trans_set)));
  return ok(s, TransList(std::move(sets)));
}

// trans_set ::= trans_range_list { => trans_range_list }
OSTREL_GUARDED_RULE(TransSet, trans_set, kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(ranges, list(s, "=>", &trans_range_list));
  return ok(s, TransSet(std::move(ranges)));
}

// trans_range_list ::= trans_item | trans_item [* repeat_range ] | trans_item [-> repeat_range ]
//   | trans_item [= repeat_range ]
// The plain item is a prefix of the others, so it is tried last; the bracketed forms find the item in
// the memo table. A malformed repetition leaves its "[" unread.
OSTREL_RULE(TransRangeList, trans_range_list, kFirstExpression | FirstSet("[")) {
  using U = TransRangeList;
  Choice<U> c(s);
  if (c.alt_union(&trans_range_list_asterisk)) return c.done();
  if (c.alt_union(&trans_range_list_arrow)) return c.done();
  if (c.alt_union(&trans_range_list_equal)) return c.done();
  if (c.alt<U::TransItem>(&trans_item)) return c.done();
  return c.fail();
}

OSTREL_GUARDED_CASE_RULE(TransRangeList, TransRangeListAsterisk, trans_range_list_asterisk,
                         kFirstExpression | FirstSet("[")) {
  return repetition_form<TransRangeListAsterisk>(s, "*");
}

OSTREL_GUARDED_CASE_RULE(TransRangeList, TransRangeListArrow, trans_range_list_arrow,
                         kFirstExpression | FirstSet("[")) {
  return repetition_form<TransRangeListArrow>(s, "->");
}

OSTREL_GUARDED_CASE_RULE(TransRangeList, TransRangeListEqual, trans_range_list_equal,
                         kFirstExpression | FirstSet("[")) {
  return repetition_form<TransRangeListEqual>(s, "=");
}

// trans_item ::= covergroup_range_list
OSTREL_RULE(TransItem, trans_item, kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(ranges, covergroup_range_list(s));
  return ok(s, TransItem(std::move(ranges)));
}

// repeat_range ::= covergroup_expression | covergroup_expression : covergroup_expression
// The two-count form first; on its missing ":" the single count comes from the memo table.
OSTREL_RULE(RepeatRange, repeat_range, kFirstExpression) {
  using U = RepeatRange;
  Choice<U> c(s);
  if (c.alt_union(&repeat_range_binary)) return c.done();
  if (c.alt<U::CovergroupExpression>(&covergroup_expression)) return c.done();
  return c.fail();
}

OSTREL_GUARDED_CASE_RULE(RepeatRange, RepeatRangeBinary, repeat_range_binary, kFirstExpression) {
  OSTREL_TRY(low, covergroup_expression(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(high, covergroup_expression(s));
  return ok(s, RepeatRangeBinary(std::move(low), std::move(colon), std::move(high)));
}

namespace {

// Whether the word w starts s, not followed by a character of a name.
bool starts_with_word(const Span& s, std::string_view w) {
  const std::string_view r = s.rest;
  return r.starts_with(w) && (r.size() == w.size() || !is_identifier_char(r[w.size()]));
}

// e, read at start, without its first "&&" or "||" outside parentheses and what follows it, that
// operator kept in `op`; absent where e holds none there. The operator is looked for in the order of
// the text: in a binary form's left operand, its operator, its right operand; in a conditional's first
// predicate item, then its last operand; in a member's value.
Opt<Expression> before_select_operator(const Expression& e, const Span& start, Locate& op) {
  using U = Expression;
  if (const auto* b = e.get_if<U::ExpressionBinary>()) {
    if (Opt<U> left = before_select_operator(b->left, start, op)) return left;
    const Locate& at = b->op.op.loc;
    const std::string_view text = start.rest.substr(at.offset - start.offset, at.len);
    if (text == "&&" || text == "||") {
      op = at;
      return b->left;
    }
    Opt<U> right = before_select_operator(b->right, start, op);
    if (!right) return {};
    return U(U::ExpressionBinary{}, ExpressionBinary(b->left, b->op, b->attrs, std::move(*right)));
  }
  if (const auto* c = e.get_if<U::ConditionalExpression>()) {
    if (const auto* item = c->predicate.items.first.get_if<ExpressionOrCondPattern::Expression>()) {
      if (Opt<U> first = before_select_operator(*item, start, op)) return first;
    }
    Opt<U> if_false = before_select_operator(c->if_false, start, op);
    if (!if_false) return {};
    return U(U::ConditionalExpression{}, ConditionalExpression(c->predicate, c->question, c->attrs,
                                                               c->if_true, c->colon, std::move(*if_false)));
  }
  if (const auto* t = e.get_if<U::TaggedUnionExpression>(); t && t->expr) {
    Opt<U> value = before_select_operator(*t->expr, start, op);
    if (!value) return {};
    return U(U::TaggedUnionExpression{}, TaggedUnionExpression(t->tagged, t->member, std::move(value)));
  }
  return {};
}

// The operand `left`, read at start and ending at `end` before a "matches" that nothing reads, whose
// own "matches" count took the operator of the form R and the cross set after it as an expression
// ("a matches b && c matches d"): R over the operand with the count cut before that operator, where it
// reads past `end`; else `refused`, the failure of the operator at `end`, stands. Only before such a
// "matches": elsewhere the count keeps its "&&" and "||" ("a matches b && c"), and a cut would compete
// with the with form for the text after it.
template <class R>
[[gnu::noinline]] PResult<R> form_within_count(const Span& start, const SelectExpression& left,
                                               const Span& end, const char* op_text, Failure refused) {
  using U = SelectExpression;
  if (!starts_with_word(end, "matches")) return refused;
  Locate op;
  // The form held by `left` with its count cut, or absent.
  auto cut = [&](auto tag, const auto& form) -> Opt<U> {
    if (!form.matches) return {};
    Opt<Expression> count = before_select_operator(form.matches->_1.expr.expr, start, op);
    if (!count) return {};
    auto shorter = form;
    shorter.matches->_1 = IntegerCovergroupExpression(CovergroupExpression(std::move(*count)));
    return U(tag, std::move(shorter));
  };
  Opt<U> operand;
  if (const auto* set = left.get_if<U::SelectExpressionCrossSet>()) {
    operand = cut(U::SelectExpressionCrossSet{}, *set);
  } else if (const auto* with = left.get_if<U::SelectExpressionWith>()) {
    operand = cut(U::SelectExpressionWith{}, *with);
  }
  if (!operand) return refused;
  Span s = start.after(op.offset - start.offset, op.line - start.line);
  auto sym_op = symbol(s, op_text);
  if (!sym_op.ok()) return sym_op.recoverable() ? std::move(refused) : sym_op.take_failure();
  auto right = select_expression(sym_op.rest());
  if (!right.ok()) return right.recoverable() ? std::move(refused) : right.take_failure();
  if (right.rest().offset <= end.offset) return refused;
  return ok(right.rest(), R(std::move(*operand), sym_op.take_node(), right.take_node()));
}

// Whether an expression that ends before s goes on at s: a binary operator other than "&&" and "||",
// "?", "inside" or "matches" follows.
bool expression_goes_on(const Span& s) {
  const std::string_view r = s.rest;
  if (r.starts_with('?') || starts_with_word(s, "inside") || starts_with_word(s, "matches")) return true;
  if (r.starts_with("&&") || r.starts_with("||")) return false;
  return binary_operator(s).ok();
}

}  // namespace

// select_expression ::= select_condition | ! select_condition | select_expression && select_expression
//   | select_expression || select_expression | ( select_expression )
//   | select_expression with ( with_covergroup_expression ) [ matches integer_covergroup_expression ]
//   | cross_identifier | cross_set_expression [ matches integer_covergroup_expression ]
// The three forms that start with a select expression come first. Under their guards the left operand
// of "&&" and "||" is one operand with at most one "with", and the right operand is the rest, so chains
// nest to the right with no precedence. A name is an expression, so the cross-set form takes it and the
// cross-identifier case is never built; the paren form comes before it, and leaves to it a parenthesised
// expression that goes on ("(b) + 1").
OSTREL_RULE(SelectExpression, select_expression, kFirstExpression) {
  using U = SelectExpression;
  Choice<U> c(s);
  if (c.alt_union(&select_expression_and)) return c.done();
  if (c.alt_union(&select_expression_or)) return c.done();
  if (c.alt_union(&select_expression_with)) return c.done();
  if (c.alt<U::SelectCondition>(&select_condition)) return c.done();
  if (c.alt_union(&select_expression_not)) return c.done();
  if (c.alt_union(&select_expression_paren)) return c.done();
  if (c.alt_union(&select_expression_cross_set)) return c.done();
  return c.fail();
}

OSTREL_GUARDED_CASE_RULE(SelectExpression, SelectExpressionAnd, select_expression_and, kFirstExpression) {
  const Span start = s;
  OSTREL_TRY(left, select_expression(s));
  auto op = symbol(s, "&&");
  if (!op.ok()) {
    if (!op.recoverable()) return op.take_failure();
    return form_within_count<SelectExpressionAnd>(start, left, s, "&&", op.take_failure());
  }
  s = op.rest();
  OSTREL_TRY(right, select_expression(s));
  return ok(s, SelectExpressionAnd(std::move(left), op.take_node(), std::move(right)));
}

OSTREL_GUARDED_CASE_RULE(SelectExpression, SelectExpressionOr, select_expression_or, kFirstExpression) {
  const Span start = s;
  OSTREL_TRY(left, select_expression(s));
  auto op = symbol(s, "||");
  if (!op.ok()) {
    if (!op.recoverable()) return op.take_failure();
    return form_within_count<SelectExpressionOr>(start, left, s, "||", op.take_failure());
  }
  s = op.rest();
  OSTREL_TRY(right, select_expression(s));
  return ok(s, SelectExpressionOr(std::move(left), op.take_node(), std::move(right)));
}

// A further "with" takes the with form as its operand: "a with (b) with (c)" nests to the left, which
// the guard on the operand would refuse.
OSTREL_GUARDED_CASE_RULE(SelectExpression, SelectExpressionWith, select_expression_with, kFirstExpression) {
  OSTREL_TRY(operand, select_expression(s));
  OSTREL_TRY(kw_with, keyword(s, "with"));
  OSTREL_TRY(filter, paren(s, &with_covergroup_expression));
  OSTREL_OPT(matches, matches_part);
  SelectExpressionWith whole(std::move(operand), std::move(kw_with), std::move(filter), std::move(matches));
  for (;;) {
    auto more = sequence(s, kw("with"), in_paren(&with_covergroup_expression));
    if (!more.ok()) {
      if (!more.recoverable()) return more.take_failure();
      break;
    }
    s = more.rest();
    auto parts = more.take_node();
    OSTREL_OPT(more_matches, matches_part);
    whole = SelectExpressionWith(SelectExpression(SelectExpression::SelectExpressionWith{}, std::move(whole)),
                                 std::move(parts._0), std::move(parts._1), std::move(more_matches));
  }
  return ok(s, std::move(whole));
}

// "!" needs a select condition right after it.
OSTREL_CASE_RULE(SelectExpression, SelectExpressionNot, select_expression_not, FirstSet("!")) {
  OSTREL_TRY(bang, symbol(s, "!"));
  OSTREL_TRY(condition, select_condition(s));
  return ok(s, SelectExpressionNot(std::move(bang), std::move(condition)));
}

// Refused where an expression goes on after the ")": "(b) + 1", "(b) matches 2" and "(b) inside {c}" are
// expressions, which the cross-set form reads; "&&" and "||" are the select expression's own.
OSTREL_CASE_RULE(SelectExpression, SelectExpressionParen, select_expression_paren, FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &select_expression));
  if (expression_goes_on(s)) return fail(s, EntryKind::Unwanted);
  return ok(s, SelectExpressionParen(std::move(expr)));
}

// An expression's own "&&" and "||" stay inside it: "b && c" is one cross set.
OSTREL_GUARDED_CASE_RULE(SelectExpression, SelectExpressionCrossSet, select_expression_cross_set,
                         kFirstExpression) {
  OSTREL_TRY(set, cross_set_expression(s));
  OSTREL_OPT(matches, matches_part);
  return ok(s, SelectExpressionCrossSet(std::move(set), std::move(matches)));
}

// select_condition ::= binsof ( bins_expression ) [ intersect { covergroup_range_list } ]
// An "intersect" without a braced range list stays unread.
OSTREL_RULE(SelectCondition, select_condition, FirstSet("b")) {
  OSTREL_TRY(kw_binsof, keyword(s, "binsof"));
  OSTREL_TRY(bins, paren(s, &bins_expression));
  OSTREL_OPT(intersect, sequence_of(kw("intersect"), in_brace(&covergroup_range_list)));
  return ok(s, SelectCondition(std::move(kw_binsof), std::move(bins), std::move(intersect)));
}

// bins_expression ::= variable_identifier | cover_point_identifier [ . bin_identifier ]
// A name alone is the cover-point form without a bin, so the variable case is never built.
OSTREL_RULE(BinsExpression, bins_expression, kFirstIdentifier) { return bins_expression_cover_point(s); }

OSTREL_CASE_RULE(BinsExpression, BinsExpressionCoverPoint, bins_expression_cover_point, kFirstIdentifier) {
  OSTREL_TRY(cover_point, identifier_as<CoverPointIdentifier>(s));
  OSTREL_OPT(bin, sequence_of(sym("."), &identifier_as<BinIdentifier>));
  return ok(s, BinsExpressionCoverPoint(std::move(cover_point), std::move(bin)));
}

// covergroup_range_list ::= covergroup_value_range { , covergroup_value_range }
// A "," without a value range after it stays unread, for the caller's closing token to meet.
namespace {

// A value range of the list: a plain operand or a bracket of two (plain_value_ranges.hpp) built at
// once, as covergroup_value_range gives it; any other read by the rule.
PResult<CovergroupValueRange> covergroup_value_range_in_list(const Span& s) {
  using U = CovergroupValueRange;
  if (Opt<PResult<Bracket<Tuple<CovergroupExpression, Symbol, CovergroupExpression>>>> range =
          plain_bracket_range<CovergroupExpression>(s)) {
    const Span end = range->rest();
    return ok(end, U(U::CovergroupValueRangeBinary{}, CovergroupValueRangeBinary(range->take_node())));
  }
  if (Opt<PResult<Expression>> expr = plain_range_operand(s)) {
    const Span end = expr->rest();
    return ok(end, U(U::CovergroupExpression{}, CovergroupExpression(expr->take_node())));
  }
  return covergroup_value_range(s);
}

template <PResult<CovergroupValueRange> (*range)(const Span&)>
PResult<CovergroupRangeList> covergroup_range_list_of(Span s) {
  OSTREL_TRY(ranges, list(s, ",", range));
  return ok(s, CovergroupRangeList(std::move(ranges)));
}

}  // namespace

OSTREL_GUARDED_RULE(CovergroupRangeList, covergroup_range_list, kFirstExpression | FirstSet("[")) {
  return with_fast_path<CovergroupRangeList>("covergroup_range_list", s,
                                             &covergroup_range_list_of<&covergroup_value_range_in_list>,
                                             &covergroup_range_list_of<&covergroup_value_range>);
}

// covergroup_value_range ::= covergroup_expression | [ covergroup_expression : covergroup_expression ]
// No expression starts with "[", so the order decides nothing.
OSTREL_RULE(CovergroupValueRange, covergroup_value_range, kFirstExpression | FirstSet("[")) {
  using U = CovergroupValueRange;
  Choice<U> c(s);
  if (c.alt<U::CovergroupExpression>(&covergroup_expression)) return c.done();
  if (c.alt_union(&covergroup_value_range_binary)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(CovergroupValueRange, CovergroupValueRangeBinary, covergroup_value_range_binary,
                 FirstSet("[")) {
  OSTREL_TRY(range, bracket(s, [](Span s) {
               return triple(s, &covergroup_expression, sym(":"), &covergroup_expression);
             }));
  return ok(s, CovergroupValueRangeBinary(std::move(range)));
}

// The four roles of a covergroup expression: distinct node types of one shape.
OSTREL_RULE(WithCovergroupExpression, with_covergroup_expression, kFirstExpression) {
  return covergroup_expression_as<WithCovergroupExpression>(s);
}

OSTREL_RULE(SetCovergroupExpression, set_covergroup_expression, kFirstExpression) {
  return covergroup_expression_as<SetCovergroupExpression>(s);
}

OSTREL_RULE(IntegerCovergroupExpression, integer_covergroup_expression, kFirstExpression) {
  return covergroup_expression_as<IntegerCovergroupExpression>(s);
}

OSTREL_RULE(CrossSetExpression, cross_set_expression, kFirstExpression) {
  return covergroup_expression_as<CrossSetExpression>(s);
}

// covergroup_expression ::= expression
OSTREL_RULE(CovergroupExpression, covergroup_expression, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  return ok(s, CovergroupExpression(std::move(expr)));
}

}  // namespace ostrel::parser
