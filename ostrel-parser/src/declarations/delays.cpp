// Delays: delay3, delay2 and the delay value.
//
// No delay value starts with "(", so "#" followed by "(" is always the parenthesised form.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// A hierarchical name whose first name "." follows.
PResult<HierarchicalIdentifier> dotted_delay_name(Span s) {
  if (auto dotted = look_ahead(s, sequence_of(&identifier, sym("."))); !dotted.ok())
    return dotted.take_failure();
  return hierarchical_identifier(s);
}

using SecondValue = Tuple<Symbol, MintypmaxExpression>;
using ThreeValues = Tuple<MintypmaxExpression, Opt<Tuple<Symbol, MintypmaxExpression, Opt<SecondValue>>>>;
using TwoValues = Tuple<MintypmaxExpression, Opt<SecondValue>>;

// "," mintypmax_expression; the third value of delay3 has the same shape.
PResult<SecondValue> next_value(Span s) { return sequence(s, sym(","), &mintypmax_expression); }

// , second [ , third ]: the third value is held inside the second's group.
PResult<Tuple<Symbol, MintypmaxExpression, Opt<SecondValue>>> second_and_third(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(second, mintypmax_expression(s));
  OSTREL_OPT(third, &next_value);
  return ok(s, Tuple<Symbol, MintypmaxExpression, Opt<SecondValue>>{std::move(comma), std::move(second),
                                                                    std::move(third)});
}

PResult<ThreeValues> three_values(Span s) {
  OSTREL_TRY(first, mintypmax_expression(s));
  OSTREL_OPT(rest, &second_and_third);
  return ok(s, ThreeValues{std::move(first), std::move(rest)});
}

PResult<TwoValues> two_values(Span s) {
  OSTREL_TRY(first, mintypmax_expression(s));
  OSTREL_OPT(second, &next_value);
  return ok(s, TwoValues{std::move(first), std::move(second)});
}

}  // namespace

// delay3 ::= # delay_value | # ( mintypmax_expression [ , mintypmax_expression
//            [ , mintypmax_expression ] ] )
OSTREL_RULE(Delay3, delay3, FirstSet("#")) {
  Choice<Delay3> c(s);
  if (c.alt_union(&delay3_single)) return c.done();
  if (c.alt_union(&delay3_mintypmax)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(Delay3, Delay3Single, delay3_single, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(value, delay_value(s));
  return ok(s, Delay3Single(std::move(hash), std::move(value)));
}

OSTREL_CASE_RULE(Delay3, Delay3Mintypmax, delay3_mintypmax, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(values, paren(s, &three_values));
  return ok(s, Delay3Mintypmax(std::move(hash), std::move(values)));
}

// delay2 ::= # delay_value | # ( mintypmax_expression [ , mintypmax_expression ] )
OSTREL_RULE(Delay2, delay2, FirstSet("#")) {
  Choice<Delay2> c(s);
  if (c.alt_union(&delay2_single)) return c.done();
  if (c.alt_union(&delay2_mintypmax)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(Delay2, Delay2Single, delay2_single, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(value, delay_value(s));
  return ok(s, Delay2Single(std::move(hash), std::move(value)));
}

OSTREL_CASE_RULE(Delay2, Delay2Mintypmax, delay2_mintypmax, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(values, paren(s, &two_values));
  return ok(s, Delay2Mintypmax(std::move(hash), std::move(values)));
}

// delay_value ::= unsigned_number | real_number | ps_identifier | time_literal | 1step
// Tried from "1step", then the time literal, so that a unit stays with its number (#1 ns included: the
// blank goes with the number), then the real number, so that no fraction or exponent is cut off. A name
// that "." follows is the whole dotted name, a member of a variable (#cfg.delay): a form simulators
// accept.
OSTREL_RULE(DelayValue, delay_value, kFirstHierarchical | kFirstDigit) {
  using U = DelayValue;
  Choice<U> c(s);
  if (c.alt<U::Step>(kw("1step"))) return c.done();
  if (c.alt<U::TimeLiteral>(&time_literal)) return c.done();
  if (c.alt<U::RealNumber>(&real_number)) return c.done();
  if (c.alt<U::UnsignedNumber>(&unsigned_number)) return c.done();
  if (c.alt<U::HierarchicalIdentifier>(&dotted_delay_name)) return c.done();
  if (c.alt<U::PsIdentifier>(&ps_identifier)) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
