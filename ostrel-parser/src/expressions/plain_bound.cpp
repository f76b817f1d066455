// The plain bounds of ranges and selects.
#include "expressions/plain_bound.hpp"

#include "expressions/name_primary.hpp"
#include "expressions/numbers.hpp"
#include "expressions/operators.hpp"
#include "framework/fast_path.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// Whether the text at s ends a bound of a range: ":" but not "::", or "]".
bool ends_bound(const Span& s) {
  const std::string_view t = s.rest;
  return t.starts_with(']') || (t.starts_with(':') && !t.starts_with("::"));
}

// An operand of a plain bound at s: a decimal number of number_common_shape, or a simple name other
// than "randomize" and "std" (which the call forms read on past), as the constant expression of the
// constant primary there: the number's literal, or the constant function call of the name alone. The
// caller checks that an end of the bound or a binary operator follows, where neither form reads on (no
// "'", ".", "(", "[", "#", "::", "$" or word) and no "?" or "inside" goes on.
// Any failure: not this shape, or a failure that must reach the top.
PResult<ConstantExpression> bound_operand(Span s) {
  using U = ConstantExpression;
  using P = ConstantPrimary;
  const auto c = static_cast<unsigned char>(s.rest.empty() ? 0 : s.rest[0]);
  if (c >= '0' && c <= '9') {
    Opt<PResult<Number>> number = number_common_shape(s);
    if (!number) return no_plain_shape(s);
    if (!number->ok()) return number->take_failure();
    const Span rest = number->rest();
    return PResult<U>(
        rest, U(U::ConstantPrimary{},
                P(P::PrimaryLiteral{}, PrimaryLiteral(PrimaryLiteral::Number{}, number->take_node()))));
  }
  if (!is_word_start(static_cast<char>(c))) return no_plain_shape(s);
  size_t len = 1;
  while (len < s.rest.size() && is_identifier_char(static_cast<unsigned char>(s.rest[len]))) ++len;
  const std::string_view word = s.rest.substr(0, len);
  if (word == "randomize" || word == "std") return no_plain_shape(s);
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) return id.take_failure();
  const Span rest = id.rest();
  return PResult<U>(rest,
                    U(U::ConstantPrimary{}, P(P::ConstantFunctionCall{}, plain_name_call(id.take_node()))));
}

// The operands a chain of a plain bound holds at most; a longer chain is left to the rule.
constexpr size_t kMostBoundOperands = 8;
// The groups and conditions a plain bound nests at most, one inside the other; a deeper nesting is left
// to the rule.
constexpr int kMostPlainNesting = 4;

// Whether the text at s starts an operand of a plain bound: a digit, a letter or a "(" that opens no
// attribute ("+:", "-:", a unary operator and the like after an operator are left to the rule).
bool at_bound_operand(const Span& s) {
  if (s.rest.empty()) return false;
  const auto c = static_cast<unsigned char>(s.rest[0]);
  return (c >= '0' && c <= '9') || is_word_start(s.rest[0]) || (c == '(' && !s.rest.starts_with("(*"));
}

// What ends a plain expression: the ":" or "]" after a bound, the ")" of a group, the ":" after the
// first branch of a condition.
enum class PlainEnd { Bound, Group, Branch };

bool at_plain_end(const Span& s, PlainEnd end) {
  const std::string_view t = s.rest;
  switch (end) {
    case PlainEnd::Bound:
      return ends_bound(s);
    case PlainEnd::Group:
      return t.starts_with(')');
    case PlainEnd::Branch:
      return t.starts_with(':') && !t.starts_with("::");
  }
  return false;
}

PResult<ConstantExpression> plain_expression(Span s, PlainEnd end, int depth);

// An operand of a plain expression at s: bound_operand, or a plain expression in parentheses that no
// ".", "'", "[", "(" (nor a directive or an escaped text) follows: the constant primary's parenthesised
// form, whose constant_mintypmax_expression is that expression alone (its ")" follows, no ":"); no other
// form of a constant primary starts with "(" but the cast, whose type would need "'" after the group.
[[gnu::noinline]] PResult<ConstantExpression> plain_group(Span s, int depth) {
  using U = ConstantExpression;
  using P = ConstantPrimary;
  using M = ConstantMintypmaxExpression;
  if (depth == kMostPlainNesting) return no_plain_shape(s);
  PResult<Symbol> open = symbol(s, "(");
  if (!open.ok()) return open.take_failure();
  PResult<U> inner = plain_expression(open.rest(), PlainEnd::Group, depth + 1);
  if (!inner.ok()) return inner;
  PResult<Symbol> close = symbol(inner.rest(), ")");
  if (!close.ok()) return close.take_failure();
  const std::string_view after = close.rest().rest;
  if (!after.empty() && kGroupGoesOn.has(static_cast<unsigned char>(after[0]))) return no_plain_shape(s);
  return PResult<U>(
      close.rest(),
      U(U::ConstantPrimary{},
        P(P::ConstantPrimaryMintypmaxExpression{},
          ConstantPrimaryMintypmaxExpression(Paren<M>{
              open.take_node(), M(M::ConstantExpression{}, inner.take_node()), close.take_node()}))));
}

PResult<ConstantExpression> plain_operand(Span s, int depth) {
  return s.rest.starts_with('(') ? plain_group(s, depth) : bound_operand(s);
}

// X ? A : B at the "?" after the operand X (at q), A and B plain expressions, B ending where the whole
// does: the rule's conditional form as its fast path reads it after X, its branches constant
// expressions, which read as far as they can.
[[gnu::noinline]] PResult<ConstantExpression> plain_condition(ConstantExpression&& x, Span q, PlainEnd end,
                                                              int depth) {
  using U = ConstantExpression;
  if (depth == kMostPlainNesting) return no_plain_shape(q);
  PResult<Symbol> question = symbol(q, "?");
  if (!question.ok()) return question.take_failure();
  if (!at_bound_operand(question.rest())) return no_plain_shape(q);
  PResult<U> if_true = plain_expression(question.rest(), PlainEnd::Branch, depth + 1);
  if (!if_true.ok()) return if_true;
  PResult<Symbol> colon = symbol(if_true.rest(), ":");
  if (!colon.ok()) return colon.take_failure();
  if (!at_bound_operand(colon.rest())) return no_plain_shape(q);
  PResult<U> if_false = plain_expression(colon.rest(), end, depth + 1);
  if (!if_false.ok()) return if_false;
  const Span rest = if_false.rest();
  return PResult<U>(rest,
                    U(U::ConstantExpressionTernary{},
                      ConstantExpressionTernary(std::move(x), question.take_node(), {}, if_true.take_node(),
                                                colon.take_node(), if_false.take_node())));
}

// Operands (plain_operand) joined by binary operators, the last one perhaps the first operand of a
// condition, up to `end`. After each operand the rule's inside tail needs "inside", which neither a
// binary operator, "?" nor an end starts; where "?" follows, the conditional form takes the operand (the
// binary form's right side is then the condition); elsewhere the binary form reads the operator that
// binary_operator reads there (binary_operator_length), no attributes (the next operand starts with a
// digit, a letter or a group), and the constant expression after it, which is the rest of the chain by
// the same argument. The tree is built as the chain is read: each link's node goes into the right side
// of the one before it (`hole`).
PResult<ConstantExpression> plain_expression(Span s, PlainEnd end, int depth) {
  using U = ConstantExpression;
  using B = ConstantExpressionBinary;
  Opt<U> whole;
  U* hole = nullptr;
  Span at = s;
  for (size_t n = 1;; ++n) {
    PResult<U> operand = plain_operand(at, depth);
    if (!operand.ok()) return operand;
    at = operand.rest();
    if (at.rest.starts_with('?')) {
      operand = plain_condition(operand.take_node(), at, end, depth);
      if (!operand.ok()) return operand;
      at = operand.rest();
    }
    if (at_plain_end(at, end)) {
      if (!hole) return operand;
      *hole = operand.take_node();
      break;
    }
    const size_t length = binary_operator_length(at.rest);
    if (!length || n == kMostBoundOperands) return no_plain_shape(s);
    PResult<Symbol> op = symbol(at, at.rest.substr(0, length));
    if (!op.ok()) return op.take_failure();
    if (!at_bound_operand(op.rest())) return no_plain_shape(s);
    at = op.rest();
    U link(U::ConstantExpressionBinary{},
           B(operand.take_node(), BinaryOperator(op.take_node()), {}, U(ostrel::detail::NoCase{})));
    if (!hole) {
      whole.emplace(std::move(link));
      hole = &whole->mut<U::ConstantExpressionBinary>().right;
    } else {
      *hole = std::move(link);
      hole = &hole->mut<U::ConstantExpressionBinary>().right;
    }
  }
  return PResult<U>(at, std::move(*whole));
}

}  // namespace

// The refusals after the bound lie where it ends.
PResult<ConstantExpression> plain_bound(Span s) {
  PResult<ConstantExpression> r = plain_expression(s, PlainEnd::Bound, 0);
  if (r.ok()) note_refusal(r.rest(), TriedItem::symbol("?"));
  return r;
}

namespace {

PResult<ConstantExpression> plain_bound_or_rule(Span s) {
  PResult<ConstantExpression> p = plain_bound(s);
  if (p.ok() || !p.recoverable()) return p;
  return constant_expression(s);
}

}  // namespace

PResult<ConstantExpression> constant_bound(Span s) {
  // Under a guard flag of the binary or conditional form the rule reads less than the chain.
  if (read_guard_flag(s, guard_slot::constant_expression_binary) ||
      read_guard_flag(s, guard_slot::constant_expression_ternary)) {
    return constant_expression(s);
  }
  return with_fast_path<ConstantExpression>("constant_bound", s, &plain_bound_or_rule, &constant_expression);
}

}  // namespace ostrel::parser
