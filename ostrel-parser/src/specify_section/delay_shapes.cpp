// Fixed-point delays and limits read without the choice of every primary and number form.
#include "specify_section/delay_shapes.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kDigits("0123456789");
constexpr CharSet kDigitsMore("0123456789_");
// What may follow a delay or limit in a specify block: the end of a list or path, or a mintypmax ":".
constexpr CharSet kAfterDelay(",);:");

size_t run_end(std::string_view t, size_t i, const CharSet& more) {
  while (i < t.size() && more.has(static_cast<unsigned char>(t[i]))) ++i;
  return i;
}

// The fixed-point number at s as its primary literal, where its digits, "." and digits stand next to
// each other, no exponent letter follows them, and after its white space a byte of kAfterDelay (not
// "::") comes. Then the literal is what primary_literal gives, and the primary and constant primary at s
// are that literal: number tries the floating form first, which needs "e" or "E" right after the
// fraction, and takes the fixed-point form; a time literal needs a unit after the number, a cast its
// "'", a method call its "."; no name, pattern, parenthesis or concatenation starts with a digit. The
// refusals after the literal lie where its white space ends.
[[gnu::noinline]] Opt<PResult<PrimaryLiteral>> fixed_point_literal(Span s) {
  const std::string_view t = s.rest;
  if (t.empty() || !kDigits.has(static_cast<unsigned char>(t[0]))) return {};
  const size_t dot = run_end(t, 1, kDigitsMore);
  if (dot + 1 >= t.size() || t[dot] != '.' || !kDigits.has(static_cast<unsigned char>(t[dot + 1]))) return {};
  const size_t end = run_end(t, dot + 2, kDigitsMore);
  if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) return {};
  const Span at_dot = s.after(dot, 0);
  const Span at_fraction = at_dot.after(1, 0);
  auto fraction = token_record<UnsignedNumber>(s.after(end, 0), at_fraction.locate(end - dot - 1));
  if (!fraction.ok()) return {};
  const Span after = fraction.rest();
  const std::string_view next = after.rest;
  if (next.empty() || !kAfterDelay.has(static_cast<unsigned char>(next[0])) || next.starts_with("::"))
    return {};
  note_refusal(after, TriedItem::symbol("'"));
  FixedPointNumber number(UnsignedNumber(s.locate(dot), Vec<WhiteSpace>()),
                          Symbol(at_dot.locate(1), Vec<WhiteSpace>()), fraction.take_node());
  return PResult<PrimaryLiteral>(
      after, PrimaryLiteral(PrimaryLiteral::Number{},
                            Number(Number::RealNumber{},
                                   RealNumber(RealNumber::FixedPointNumber{}, std::move(number)))));
}

}  // namespace

// The constant expression of the literal: no unary operator starts with a digit, and the binary and
// conditional forms take the literal as their left operand and then need an operator or "?", which no
// byte of kAfterDelay begins; so the flags that refuse those forms at s change nothing.
Opt<PResult<ConstantExpression>> real_constant_delay(Span s) {
  Opt<PResult<PrimaryLiteral>> lit = fixed_point_literal(s);
  if (!lit) return {};
  note_refusal(lit->rest(), TriedItem::symbol("?"));
  return PResult<ConstantExpression>(
      lit->rest(), ConstantExpression(ConstantExpression::ConstantPrimary{},
                                      ConstantPrimary(ConstantPrimary::PrimaryLiteral{}, lit->take_node())));
}

// The expression of the literal: a primary that ",", ")", ";" or ":" follows is the expression's first
// form, whatever the guards of the others.
Opt<PResult<Expression>> real_delay(Span s) {
  Opt<PResult<PrimaryLiteral>> lit = fixed_point_literal(s);
  if (!lit) return {};
  note_refusal(lit->rest(), TriedItem::symbol("?"));
  return PResult<Expression>(
      lit->rest(), Expression(Expression::Primary{}, Primary(Primary::PrimaryLiteral{}, lit->take_node())));
}

PResult<ConstantExpression> constant_delay_operand(Span s) {
  if (Opt<PResult<ConstantExpression>> r = real_constant_delay(s)) return std::move(*r);
  return constant_expression(s);
}

PResult<Expression> delay_operand(Span s) {
  if (Opt<PResult<Expression>> r = real_delay(s)) return std::move(*r);
  return expression(s);
}

}  // namespace ostrel::parser
