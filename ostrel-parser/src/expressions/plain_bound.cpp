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

// The failure that tells a caller that the text at s has none of the plain shapes.
Failure no_plain_shape(const Span& s) { return fail(s, EntryKind::Refused); }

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

// The operands a plain bound holds at most; a longer chain is left to the rule.
constexpr size_t kMostBoundOperands = 8;

// Whether the text at s starts an operand of a plain bound: a digit or a letter ("+:", "-:", "(*", a
// unary operator and the like after an operator are left to the rule).
bool at_bound_operand(const Span& s) {
  if (s.rest.empty()) return false;
  const auto c = static_cast<unsigned char>(s.rest[0]);
  return (c >= '0' && c <= '9') || is_word_start(s.rest[0]);
}

}  // namespace

// After each operand the rule's conditional form needs "?" and its inside tail "inside", neither of
// which a binary operator or the end of the bound starts; its binary form reads the operator that
// binary_operator reads there (binary_operator_length), no attributes (the next operand starts with a
// digit or a letter), and the constant expression after it, which is the rest of the chain by the same
// argument. The tree is built as the chain is read: each link's node goes into the right side of the
// one before it (`hole`). The refusals after the bound lie where it ends.
PResult<ConstantExpression> plain_bound(Span s) {
  using U = ConstantExpression;
  using B = ConstantExpressionBinary;
  Opt<U> whole;
  U* hole = nullptr;
  Span at = s;
  for (size_t n = 1;; ++n) {
    PResult<U> operand = bound_operand(at);
    if (!operand.ok()) return operand;
    at = operand.rest();
    if (ends_bound(at)) {
      note_refusal(at, TriedItem::symbol("?"));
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
