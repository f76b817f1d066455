// Integral, real and unsigned numbers, kept as their tokens.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kDecimalMore("0123456789_");
constexpr CharSet kNonZeroDigits("123456789");
constexpr CharSet kBinaryDigits("01xXzZ?");
constexpr CharSet kBinaryMore("01xXzZ?_");
constexpr CharSet kOctalDigits("01234567xXzZ?");
constexpr CharSet kOctalMore("01234567xXzZ?_");
constexpr CharSet kHexDigits("0123456789abcdefABCDEFxXzZ?");
constexpr CharSet kHexMore("0123456789abcdefABCDEFxXzZ?_");
constexpr CharSet kUnderscore("_");

// One token of a number: the first piece, then every "_" and run of `more` right after it, joined.
// `more` holds "_", so a run of it is the same as the pieces one by one.
PResult<Locate> joined(const Span& s, PResult<Span> first, const CharSet& more) {
  if (!first.ok()) return first.take_failure();
  Span end = first.rest();
  if (auto tail = run_of(end, more); tail.ok()) end = tail.rest();
  return ok(end, s.locate(end.offset - s.offset));
}

// The text t as a Symbol without white space: the pieces of a real number stand next to each other.
PResult<Symbol> bare_symbol(Span s, std::string_view t) {
  auto r = exact_text(s, t);
  if (!r.ok()) return r.take_failure();
  return ok(r.rest(), Symbol(s.locate(t.size()), Vec<WhiteSpace>()));
}

// The same as a part function, like sym.
constexpr auto bare_sym(const char* t) {
  return [t](Span s) { return bare_symbol(s, t); };
}

// A base: the unsigned text, else the signed one, in any letter case; then the white space after it.
template <class T>
PResult<T> base_token(Span s, std::string_view plain, std::string_view with_sign) {
  auto r = choice(
      s, [&](Span s) { return exact_text_no_case(s, plain); },
      [&](Span s) { return exact_text_no_case(s, with_sign); });
  if (!r.ok()) return r.take_failure();
  return token_record<T>(r.rest(), s.locate(r.rest().offset - s.offset));
}

// [ size ] base value: the shape of every based number.
template <class T, class Base, class Value>
PResult<T> based(Span s, PResult<Base> (*base_rule)(Span), PResult<Value> (*value_rule)(Span)) {
  OSTREL_OPT(width, &size);
  OSTREL_TRY(b, base_rule(s));
  OSTREL_TRY(v, value_rule(s));
  return ok(s, T(std::move(width), std::move(b), std::move(v)));
}

// The digits, then any digits and underscores: the text of every unsigned number.
PResult<Locate> unsigned_number_impl(Span s) { return joined(s, digits(s), kDecimalMore); }

// The "." and digits of a fraction, without white space between them.
PResult<Tuple<Symbol, UnsignedNumber>> fraction(Span s) {
  return sequence(s, bare_sym("."), &unsigned_number_without_ws);
}

}  // namespace

// integral_number ::= decimal_number | octal_number | binary_number | hex_number
// The based forms come first, so that the size of a based number is never taken alone.
OSTREL_RULE(IntegralNumber, integral_number, kFirstNumber) {
  using U = IntegralNumber;
  Choice<U> c(s);
  if (c.alt<U::OctalNumber>(&octal_number)) return c.done();
  if (c.alt<U::BinaryNumber>(&binary_number)) return c.done();
  if (c.alt<U::HexNumber>(&hex_number)) return c.done();
  if (c.alt<U::DecimalNumber>(&decimal_number)) return c.done();
  return c.fail();
}

// decimal_number ::= [ size ] decimal_base unsigned_number | [ size ] decimal_base x_digit { _ }
//   | [ size ] decimal_base z_digit { _ } | unsigned_number
// The plain digits come last, so that "8'd255" is not cut short after its size.
OSTREL_RULE(DecimalNumber, decimal_number, kFirstNumber) {
  using U = DecimalNumber;
  Choice<U> c(s);
  if (c.alt_union(&decimal_number_base_unsigned)) return c.done();
  if (c.alt_union(&decimal_number_base_x_number)) return c.done();
  if (c.alt_union(&decimal_number_base_z_number)) return c.done();
  if (c.alt<U::UnsignedNumber>(&unsigned_number)) return c.done();
  return c.fail();
}

// [ size ] decimal_base unsigned_number
OSTREL_CASE_RULE(DecimalNumber, DecimalNumberBaseUnsigned, decimal_number_base_unsigned, kFirstNumber) {
  return based<DecimalNumberBaseUnsigned>(s, &decimal_base, &unsigned_number);
}

// [ size ] decimal_base x_digit { _ }
OSTREL_CASE_RULE(DecimalNumber, DecimalNumberBaseXNumber, decimal_number_base_x_number, kFirstNumber) {
  return based<DecimalNumberBaseXNumber>(s, &decimal_base, &x_number);
}

// [ size ] decimal_base z_digit { _ }
OSTREL_CASE_RULE(DecimalNumber, DecimalNumberBaseZNumber, decimal_number_base_z_number, kFirstNumber) {
  return based<DecimalNumberBaseZNumber>(s, &decimal_base, &z_number);
}

// binary_number ::= [ size ] binary_base binary_value, and the same for the octal and hex numbers.
OSTREL_RULE(BinaryNumber, binary_number, kFirstNumber) {
  return based<BinaryNumber>(s, &binary_base, &binary_value);
}
OSTREL_RULE(OctalNumber, octal_number, kFirstNumber) {
  return based<OctalNumber>(s, &octal_base, &octal_value);
}
OSTREL_RULE(HexNumber, hex_number, kFirstNumber) { return based<HexNumber>(s, &hex_base, &hex_value); }

// size ::= non_zero_unsigned_number
OSTREL_RULE(Size, size, FirstSet("123456789")) {
  OSTREL_TRY(n, non_zero_unsigned_number(s));
  return ok(s, Size(std::move(n)));
}

// non_zero_unsigned_number ::= non_zero_decimal_digit { _ | decimal_digit }
OSTREL_RULE(NonZeroUnsignedNumber, non_zero_unsigned_number, FirstSet("123456789")) {
  OSTREL_TRY(loc, joined(s, run_of(s, kNonZeroDigits), kDecimalMore));
  return token_record<NonZeroUnsignedNumber>(s, loc);
}

// decimal_base ::= '[s|S]d | '[s|S]D, and the same for the binary (b), octal (o) and hex (h) bases.
OSTREL_RULE(DecimalBase, decimal_base, FirstSet("'")) { return base_token<DecimalBase>(s, "'d", "'sd"); }
OSTREL_RULE(BinaryBase, binary_base, FirstSet("'")) { return base_token<BinaryBase>(s, "'b", "'sb"); }
OSTREL_RULE(OctalBase, octal_base, FirstSet("'")) { return base_token<OctalBase>(s, "'o", "'so"); }
OSTREL_RULE(HexBase, hex_base, FirstSet("'")) { return base_token<HexBase>(s, "'h", "'sh"); }

// binary_value ::= binary_digit { _ | binary_digit }, and the same for the octal and hex values.
// x, z and "?" are digits of the three bases like any other.
OSTREL_RULE(BinaryValue, binary_value, FirstSet("01xXzZ?")) {
  OSTREL_TRY(loc, joined(s, run_of(s, kBinaryDigits), kBinaryMore));
  return token_record<BinaryValue>(s, loc);
}

OSTREL_RULE(OctalValue, octal_value, FirstSet("01234567xXzZ?")) {
  OSTREL_TRY(loc, joined(s, run_of(s, kOctalDigits), kOctalMore));
  return token_record<OctalValue>(s, loc);
}

OSTREL_RULE(HexValue, hex_value, kFirstDigit | FirstSet("abcdefABCDEFxXzZ?")) {
  OSTREL_TRY(loc, joined(s, run_of(s, kHexDigits), kHexMore));
  return token_record<HexValue>(s, loc);
}

// x_digit { _ } and z_digit { _ }: one x (or z, or "?") and the underscores after it, so that "'dxz" is
// "'dx" followed by "z".
OSTREL_RULE(XNumber, x_number, FirstSet("xX")) {
  OSTREL_TRY(loc, joined(s, exact_text_no_case(s, "x"), kUnderscore));
  return token_record<XNumber>(s, loc);
}

OSTREL_RULE(ZNumber, z_number, FirstSet("zZ?")) {
  auto digit = choice(
      s, [](Span s) { return exact_text_no_case(s, "z"); }, [](Span s) { return exact_text(s, "?"); });
  OSTREL_TRY(loc, joined(s, std::move(digit), kUnderscore));
  return token_record<ZNumber>(s, loc);
}

// unbased_unsized_literal ::= '0 | '1 | 'z_or_x
OSTREL_RULE(UnbasedUnsizedLiteral, unbased_unsized_literal, FirstSet("'")) {
  OSTREL_TRY(literal, first_symbol(s, "'0", "'1", "'z", "'x", "'Z", "'X"));
  return ok(s, UnbasedUnsizedLiteral(std::move(literal)));
}

// number ::= integral_number | real_number
// The real forms come first, so that "1.5" is not the integral number 1 followed by ".5".
OSTREL_RULE(Number, number, kFirstNumber) {
  using U = Number;
  Choice<U> c(s);
  if (c.alt<U::RealNumber>(&real_number)) return c.done();
  if (c.alt<U::IntegralNumber>(&integral_number)) return c.done();
  return c.fail();
}

// real_number ::= fixed_point_number | unsigned_number [ . unsigned_number ] exp [ sign ] unsigned_number
// The floating form comes first, so that "1.5e3" is one number.
OSTREL_RULE(RealNumber, real_number, kFirstDigit) {
  using U = RealNumber;
  Choice<U> c(s);
  if (c.alt_union(&real_number_floating)) return c.done();
  if (c.alt<U::FixedPointNumber>(&fixed_point_number)) return c.done();
  return c.fail();
}

// unsigned_number [ . unsigned_number ] exp [ sign ] unsigned_number
// Only the exponent digits take white space: nothing may stand between the pieces of the number.
OSTREL_CASE_RULE(RealNumber, RealNumberFloating, real_number_floating, kFirstDigit) {
  OSTREL_TRY(integer, unsigned_number_without_ws(s));
  OSTREL_OPT(frac, &fraction);
  OSTREL_TRY(letter, exp(s));
  OSTREL_OPT(sgn, &sign);
  OSTREL_TRY(exponent, unsigned_number(s));
  return ok(s, RealNumberFloating(std::move(integer), std::move(frac), std::move(letter), std::move(sgn),
                                  std::move(exponent)));
}

// fixed_point_number ::= unsigned_number . unsigned_number
OSTREL_RULE(FixedPointNumber, fixed_point_number, kFirstDigit) {
  OSTREL_TRY(integer, unsigned_number_without_ws(s));
  OSTREL_TRY(dot, bare_symbol(s, "."));
  OSTREL_TRY(frac, unsigned_number(s));
  return ok(s, FixedPointNumber(std::move(integer), std::move(dot), std::move(frac)));
}

// exp ::= e | E
OSTREL_RULE(Exp, exp, FirstSet("eE")) {
  OSTREL_TRY(letter, choice(s, bare_sym("e"), bare_sym("E")));
  return ok(s, Exp(std::move(letter)));
}

// sign ::= + | -
OSTREL_RULE(Sign, sign, FirstSet("+-")) {
  using U = Sign;
  Choice<U> c(s);
  if (c.alt<U::Plus>(bare_sym("+"))) return c.done();
  if (c.alt<U::Minus>(bare_sym("-"))) return c.done();
  return c.fail();
}

// unsigned_number ::= decimal_digit { _ | decimal_digit }
OSTREL_RULE(UnsignedNumber, unsigned_number, kFirstDigit) {
  OSTREL_TRY(loc, unsigned_number_impl(s));
  return token_record<UnsignedNumber>(s, loc);
}

// The same token with the white space after it left in the input.
OSTREL_RULE(UnsignedNumber, unsigned_number_without_ws, kFirstDigit) {
  OSTREL_TRY(loc, unsigned_number_impl(s));
  return ok(s, UnsignedNumber(loc, Vec<WhiteSpace>()));
}

}  // namespace ostrel::parser
