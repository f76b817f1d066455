// Strengths: drive strengths in their six forms, the 0 and 1 strengths and charge strengths.
//
// The first word of a drive strength picks one of four word sets, so at most one of the six forms
// matches a text; their order decides only which failure is reported.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// ( first , second ) as the record R.
template <class R, class F, class G>
PResult<R> strength_pair(Span s, F first, G second) {
  OSTREL_TRY(pair, paren(s, [&](Span s) { return triple(s, first, sym(","), second); }));
  return ok(s, R(std::move(pair)));
}

// ( word ) as the record R.
template <class R>
PResult<R> charge_word(Span s, const char* word) {
  OSTREL_TRY(strength, paren(s, kw(word)));
  return ok(s, R(std::move(strength)));
}

}  // namespace

// drive_strength ::= ( strength0 , strength1 ) | ( strength1 , strength0 ) | ( strength0 , highz1 )
//   | ( strength1 , highz0 ) | ( highz0 , strength1 ) | ( highz1 , strength0 )
namespace {

PResult<DriveStrength> drive_strength_generic(Span s) {
  Choice<DriveStrength> c(s);
  if (c.alt_union(&drive_strength01)) return c.done();
  if (c.alt_union(&drive_strength10)) return c.done();
  if (c.alt_union(&drive_strength0z)) return c.done();
  if (c.alt_union(&drive_strength1z)) return c.done();
  if (c.alt_union(&drive_strengthz1)) return c.done();
  if (c.alt_union(&drive_strengthz0)) return c.done();
  return c.fail();
}

// The "(" of a gate's or net's terminals, "not (y, a)": where the byte after "(" and its white space
// is none of "s", "p", "w" and "h", no strength word begins there, so every form fails at that place,
// where its first word is refused, and the choice fails there too. Elsewhere the generic body decides.
PResult<DriveStrength> drive_strength_fast(Span s) {
  PResult<Symbol> open = symbol(s, "(");
  if (!open.ok()) return drive_strength_generic(s);
  const Span at = open.rest();
  if (!at.rest.empty() && CharSet("spwh").has(static_cast<unsigned char>(at.rest[0]))) {
    return drive_strength_generic(s);
  }
  note_refusal(at, TriedItem::keyword("supply0"));
  return fail(at, EntryKind::TextMismatch).with(at, EntryKind::NoAlternative);
}

}  // namespace

OSTREL_RULE(DriveStrength, drive_strength, FirstSet("(")) {
  return with_fast_path<DriveStrength>("drive_strength", s, &drive_strength_fast, &drive_strength_generic);
}

OSTREL_CASE_RULE(DriveStrength, DriveStrength01, drive_strength01, FirstSet("(")) {
  return strength_pair<DriveStrength01>(s, &strength0, &strength1);
}

OSTREL_CASE_RULE(DriveStrength, DriveStrength10, drive_strength10, FirstSet("(")) {
  return strength_pair<DriveStrength10>(s, &strength1, &strength0);
}

OSTREL_CASE_RULE(DriveStrength, DriveStrength0z, drive_strength0z, FirstSet("(")) {
  return strength_pair<DriveStrength0z>(s, &strength0, kw("highz1"));
}

OSTREL_CASE_RULE(DriveStrength, DriveStrength1z, drive_strength1z, FirstSet("(")) {
  return strength_pair<DriveStrength1z>(s, &strength1, kw("highz0"));
}

OSTREL_CASE_RULE(DriveStrength, DriveStrengthz1, drive_strengthz1, FirstSet("(")) {
  return strength_pair<DriveStrengthz1>(s, kw("highz0"), &strength1);
}

OSTREL_CASE_RULE(DriveStrength, DriveStrengthz0, drive_strengthz0, FirstSet("(")) {
  return strength_pair<DriveStrengthz0>(s, kw("highz1"), &strength0);
}

// strength0 ::= supply0 | strong0 | pull0 | weak0
OSTREL_RULE(Strength0, strength0, FirstSet("spw")) {
  return one_of_keywords<Strength0>(s, "supply0", "strong0", "pull0", "weak0");
}

// strength1 ::= supply1 | strong1 | pull1 | weak1
OSTREL_RULE(Strength1, strength1, FirstSet("spw")) {
  return one_of_keywords<Strength1>(s, "supply1", "strong1", "pull1", "weak1");
}

// charge_strength ::= ( small ) | ( medium ) | ( large )
OSTREL_RULE(ChargeStrength, charge_strength, FirstSet("(")) {
  Choice<ChargeStrength> c(s);
  if (c.alt_union(&charge_strength_small)) return c.done();
  if (c.alt_union(&charge_strength_medium)) return c.done();
  if (c.alt_union(&charge_strength_large)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ChargeStrength, ChargeStrengthSmall, charge_strength_small, FirstSet("(")) {
  return charge_word<ChargeStrengthSmall>(s, "small");
}

OSTREL_CASE_RULE(ChargeStrength, ChargeStrengthMedium, charge_strength_medium, FirstSet("(")) {
  return charge_word<ChargeStrengthMedium>(s, "medium");
}

OSTREL_CASE_RULE(ChargeStrength, ChargeStrengthLarge, charge_strength_large, FirstSet("(")) {
  return charge_word<ChargeStrengthLarge>(s, "large");
}

}  // namespace ostrel::parser
