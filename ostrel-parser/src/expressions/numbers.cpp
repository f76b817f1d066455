// Integral, real and unsigned numbers, kept as their tokens.
#include "expressions/numbers.hpp"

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
PResult<T> based(Span s, PResult<Base> (*base_rule)(const Span&), PResult<Value> (*value_rule)(const Span&)) {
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

namespace {

constexpr CharSet kDecimalDigits("0123456789");

// The end of the run of `more` in t from i.
size_t run_end(std::string_view t, size_t i, const CharSet& more) {
  while (i < t.size() && more.has(static_cast<unsigned char>(t[i]))) ++i;
  return i;
}

// The based number of the kind T over the text at s: the size (n bytes, none where n is 0), the base
// (b bytes) and the value (v bytes), each a token without white space but the value's.
template <class T, class Base, class Value>
PResult<T> based_direct(Span s, size_t n, size_t b, size_t v) {
  Opt<Size> width;
  if (n != 0) width.emplace(NonZeroUnsignedNumber(s.locate(n), Vec<WhiteSpace>()));
  const Span at_base = s.after(n, 0);
  const Span at_value = at_base.after(b, 0);
  auto value = token_record<Value>(at_value.after(v, 0), at_value.locate(v));
  if (!value.ok()) return value.take_failure();
  return ok(value.rest(), T(std::move(width), Base(at_base.locate(b), Vec<WhiteSpace>()), value.take_node()));
}

template <class Case, class T>
PResult<Number> as_integral(PResult<T>&& r) {
  if (!r.ok()) return r.take_failure();
  return ok(r.rest(), Number(Number::IntegralNumber{}, IntegralNumber(Case{}, r.take_node())));
}

}  // namespace

// Digits with neither "." nor "e" nor "'" after them are no real number (whose fraction and exponent
// stand right after the digits) and no based number (whose base would follow the size, perhaps after
// white space): the plain unsigned number that the decimal form reads last. A based number whose parts
// stand next to each other is the one form of the four whose base matches, with the value's run of
// digits; the real forms need "." or "e" right after leading digits, which the base's "'" is not. The
// size has no white space, since the base follows it at once, nor has the base.
Opt<PResult<Number>> number_common_shape(Span s) {
  const std::string_view t = s.rest;
  if (t.empty()) return {};
  size_t n = 0;
  if (t[0] != '\'') {
    if (!kDecimalDigits.has(static_cast<unsigned char>(t[0]))) return {};
    n = run_end(t, 1, kDecimalMore);
    const char next = n < t.size() ? t[n] : 0;
    if (next == '.' || next == 'e' || next == 'E') return {};
    if (next != '\'') {
      auto number = token_record<UnsignedNumber>(s.after(n, 0), s.locate(n));
      if (!number.ok()) return PResult<Number>(number.take_failure());
      const Span after = number.rest();
      if (after.rest.starts_with('\'')) return {};
      return as_integral<IntegralNumber::DecimalNumber>(
          PResult<DecimalNumber>(after, DecimalNumber(DecimalNumber::UnsignedNumber{}, number.take_node())));
    }
    if (t[0] == '0') return {};
  }
  // t[n] is the base's "'".
  size_t b = n + 1;
  if (b < t.size() && (t[b] == 's' || t[b] == 'S')) ++b;
  if (b >= t.size()) return {};
  const char letter = static_cast<char>(t[b] | 0x20);
  ++b;
  const size_t base_len = b - n;
  auto value_len = [&](const CharSet& first, const CharSet& more) -> size_t {
    if (b >= t.size() || !first.has(static_cast<unsigned char>(t[b]))) return 0;
    return run_end(t, b + 1, more) - b;
  };
  switch (letter) {
    case 'b':
      if (const size_t v = value_len(kBinaryDigits, kBinaryMore)) {
        return as_integral<IntegralNumber::BinaryNumber>(
            based_direct<BinaryNumber, BinaryBase, BinaryValue>(s, n, base_len, v));
      }
      return {};
    case 'o':
      if (const size_t v = value_len(kOctalDigits, kOctalMore)) {
        return as_integral<IntegralNumber::OctalNumber>(
            based_direct<OctalNumber, OctalBase, OctalValue>(s, n, base_len, v));
      }
      return {};
    case 'h':
      if (const size_t v = value_len(kHexDigits, kHexMore)) {
        return as_integral<IntegralNumber::HexNumber>(
            based_direct<HexNumber, HexBase, HexValue>(s, n, base_len, v));
      }
      return {};
    case 'd':
      if (const size_t v = value_len(kDecimalDigits, kDecimalMore)) {
        PResult<DecimalNumberBaseUnsigned> r =
            based_direct<DecimalNumberBaseUnsigned, DecimalBase, UnsignedNumber>(s, n, base_len, v);
        if (!r.ok()) return PResult<Number>(r.take_failure());
        return as_integral<IntegralNumber::DecimalNumber>(PResult<DecimalNumber>(
            r.rest(), DecimalNumber(DecimalNumber::DecimalNumberBaseUnsigned{}, r.take_node())));
      }
      return {};
    default:
      return {};
  }
}

}  // namespace ostrel::parser
