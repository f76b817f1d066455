// Pull gate strengths: the strength of a pulldown or pullup source, a pair in either order or the one
// strength of the value it drives.
//
// The pair forms come first; a lone strength is read only after both have failed. Every form fails
// without consuming, so a "(" that opens the instance's terminals is left to the instance.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// ( first , second ) as the record R.
template <class R, class F, class G>
PResult<R> pull_pair(Span s, F first, G second) {
  OSTREL_TRY(strengths, paren(s, [&](Span s) { return triple(s, first, sym(","), second); }));
  return ok(s, R(std::move(strengths)));
}

// ( strength ) as the record R.
template <class R, class F>
PResult<R> pull_single(Span s, F strength) {
  OSTREL_TRY(single, paren(s, strength));
  return ok(s, R(std::move(single)));
}

// ( strength ) as the union U's single case Tag, where the text at s reads so: both pair forms read the
// "(" and fail, one at the strength (the other strength rule refuses it), the other at the ")" where it
// needs ",", which is the furthest refusal. Elsewhere, and where the strength fails, generic decides.
template <class U, class Tag, class F>
PResult<U> pull_single_fast(Span s, F strength, PResult<U> (*generic)(const Span&)) {
  PResult<Symbol> open = symbol(s, "(");
  if (!open.ok()) return generic(s);
  auto single = strength(open.rest());
  if (!single.ok() && !single.recoverable()) return single.take_failure();
  if (!single.ok() || !single.rest().rest.starts_with(')')) return generic(s);
  PResult<Symbol> close = symbol(single.rest(), ")");
  if (!close.ok()) return generic(s);
  note_refusal(single.rest(), TriedItem::symbol(","));
  using Single = typename Tag::type;
  return ok(close.rest(),
            U(Tag{}, Single(Paren<node_of<F>>{open.take_node(), single.take_node(), close.take_node()})));
}

PResult<PulldownStrength> pulldown_strength_generic(const Span& s) {
  Choice<PulldownStrength> c(s);
  if (c.alt_union(&pulldown_strength01)) return c.done();
  if (c.alt_union(&pulldown_strength10)) return c.done();
  if (c.alt_union(&pulldown_strength0)) return c.done();
  return c.fail();
}

PResult<PullupStrength> pullup_strength_generic(const Span& s) {
  Choice<PullupStrength> c(s);
  if (c.alt_union(&pullup_strength01)) return c.done();
  if (c.alt_union(&pullup_strength10)) return c.done();
  if (c.alt_union(&pullup_strength1)) return c.done();
  return c.fail();
}

}  // namespace

// pulldown_strength ::= ( strength0 , strength1 ) | ( strength1 , strength0 ) | ( strength0 )
OSTREL_RULE(PulldownStrength, pulldown_strength, FirstSet("(")) {
  return with_fast_path<PulldownStrength>(
      "pulldown_strength", s,
      [](Span s) {
        return pull_single_fast<PulldownStrength, PulldownStrength::PulldownStrength0>(
            s, &strength0, &pulldown_strength_generic);
      },
      &pulldown_strength_generic);
}

OSTREL_CASE_RULE(PulldownStrength, PulldownStrength01, pulldown_strength01, FirstSet("(")) {
  return pull_pair<PulldownStrength01>(s, &strength0, &strength1);
}

OSTREL_CASE_RULE(PulldownStrength, PulldownStrength10, pulldown_strength10, FirstSet("(")) {
  return pull_pair<PulldownStrength10>(s, &strength1, &strength0);
}

OSTREL_CASE_RULE(PulldownStrength, PulldownStrength0, pulldown_strength0, FirstSet("(")) {
  return pull_single<PulldownStrength0>(s, &strength0);
}

// pullup_strength ::= ( strength0 , strength1 ) | ( strength1 , strength0 ) | ( strength1 )
OSTREL_RULE(PullupStrength, pullup_strength, FirstSet("(")) {
  return with_fast_path<PullupStrength>(
      "pullup_strength", s,
      [](Span s) {
        return pull_single_fast<PullupStrength, PullupStrength::PullupStrength1>(s, &strength1,
                                                                                 &pullup_strength_generic);
      },
      &pullup_strength_generic);
}

OSTREL_CASE_RULE(PullupStrength, PullupStrength01, pullup_strength01, FirstSet("(")) {
  return pull_pair<PullupStrength01>(s, &strength0, &strength1);
}

OSTREL_CASE_RULE(PullupStrength, PullupStrength10, pullup_strength10, FirstSet("(")) {
  return pull_pair<PullupStrength10>(s, &strength1, &strength0);
}

OSTREL_CASE_RULE(PullupStrength, PullupStrength1, pullup_strength1, FirstSet("(")) {
  return pull_single<PullupStrength1>(s, &strength1);
}

}  // namespace ostrel::parser
