// Delays: delay3, delay2 and the delay value.
//
// No delay value starts with "(", so "#" followed by "(" is always the parenthesised form.
#include "expressions/numbers.hpp"
#include "framework/fast_path.hpp"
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

using Value = PResult<MintypmaxExpression> (*)(const Span&);

// "," mintypmax_expression, the value read by value; the third value of delay3 has the same shape.
template <Value value>
PResult<SecondValue> next_value(Span s) {
  return sequence(s, sym(","), value);
}

// , second [ , third ]: the third value is held inside the second's group.
template <Value value>
PResult<Tuple<Symbol, MintypmaxExpression, Opt<SecondValue>>> second_and_third(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(second, value(s));
  OSTREL_OPT(third, &next_value<value>);
  return ok(s, Tuple<Symbol, MintypmaxExpression, Opt<SecondValue>>{std::move(comma), std::move(second),
                                                                    std::move(third)});
}

template <Value value>
PResult<ThreeValues> three_values(Span s) {
  OSTREL_TRY(first, value(s));
  OSTREL_OPT(rest, &second_and_third<value>);
  return ok(s, ThreeValues{std::move(first), std::move(rest)});
}

template <Value value>
PResult<TwoValues> two_values(Span s) {
  OSTREL_TRY(first, value(s));
  OSTREL_OPT(second, &next_value<value>);
  return ok(s, TwoValues{std::move(first), std::move(second)});
}

// A number of a common shape that "," or ")" follows is the literal primary that mintypmax_expression
// reads there: no operator, ":" or unit continues it, and the refusals lie after it. Anything else is
// read by the rule.
PResult<MintypmaxExpression> quick_value(const Span& s) {
  if (Opt<PResult<Number>> number = number_common_shape(s); number && number->ok()) {
    const Span after = number->rest();
    if (after.rest.starts_with(',') || after.rest.starts_with(')')) {
      note_refusal(after, TriedItem::symbol(":"));
      using M = MintypmaxExpression;
      return PResult<M>(
          after, M(M::Expression{},
                   Expression(Expression::Primary{},
                              Primary(Primary::PrimaryLiteral{},
                                      PrimaryLiteral(PrimaryLiteral::Number{}, number->take_node())))));
    }
  }
  return mintypmax_expression(s);
}

// Whether t, the text after "#" and its blanks, is decimal digits alone as far as the blank, "(", ",",
// ")" or ";" after them, and past the blanks neither a time unit nor a comment that could hide one.
bool plain_delay_number(std::string_view t) {
  size_t n = 0;
  while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
  if (n == 0 || n == t.size()) return false;
  if (!is_blank(t[n])) return t[n] == '(' || t[n] == ',' || t[n] == ')' || t[n] == ';';
  while (n < t.size() && is_blank(t[n])) ++n;
  const std::string_view after = t.substr(n);
  if (after.empty() || after[0] == '/' || after[0] == '`' || after[0] == 's') return false;
  return !(after.starts_with("ms") || after.starts_with("us") || after.starts_with("ns") ||
           after.starts_with("ps") || after.starts_with("fs"));
}

// The delay D at s where "#" and a plain number (plain_delay_number) or "(" follow. A plain number is
// the single form's delay value: "1step" needs the word, a time literal its unit, a real number a "."
// or an exponent letter next to the digits, and the name forms a letter; the unit's refusal after the
// number is the furthest. Before "(" no delay value starts, so the single form fails there and the
// parenthesised form, its values read by `values` (with quick_value), is the result where it matches.
// Elsewhere generic decides.
template <class D, class Tag, class MintypmaxTag, class Values>
PResult<D> delay_fast(Span s, PResult<D> (*generic)(const Span&), Values values) {
  PResult<Symbol> hash = symbol(s, "#");
  if (!hash.ok()) return generic(s);
  const std::string_view t = hash.rest().rest;
  if (t.starts_with('(')) {
    auto group = paren(hash.rest(), values);
    if (!group.ok()) return group.recoverable() ? generic(s) : group.take_failure();
    return ok(group.rest(),
              D(MintypmaxTag{}, typename MintypmaxTag::type(hash.take_node(), group.take_node())));
  }
  if (!plain_delay_number(t)) return generic(s);
  PResult<UnsignedNumber> number = unsigned_number(hash.rest());
  if (!number.ok()) return number.recoverable() ? generic(s) : number.take_failure();
  note_refusal(number.rest(), TriedItem::symbol("s"));
  using V = DelayValue;
  return ok(number.rest(),
            D(Tag{}, typename Tag::type(hash.take_node(), V(V::UnsignedNumber{}, number.take_node()))));
}

PResult<Delay3> delay3_generic(const Span& s) {
  Choice<Delay3> c(s);
  if (c.alt_union(&delay3_single)) return c.done();
  if (c.alt_union(&delay3_mintypmax)) return c.done();
  return c.fail();
}

PResult<Delay2> delay2_generic(const Span& s) {
  Choice<Delay2> c(s);
  if (c.alt_union(&delay2_single)) return c.done();
  if (c.alt_union(&delay2_mintypmax)) return c.done();
  return c.fail();
}

}  // namespace

// delay3 ::= # delay_value | # ( mintypmax_expression [ , mintypmax_expression
//            [ , mintypmax_expression ] ] )
OSTREL_RULE(Delay3, delay3, FirstSet("#")) {
  return with_fast_path<Delay3>(
      "delay3", s,
      [](Span s) {
        return delay_fast<Delay3, Delay3::Delay3Single, Delay3::Delay3Mintypmax>(s, &delay3_generic,
                                                                                 &three_values<&quick_value>);
      },
      &delay3_generic);
}

OSTREL_CASE_RULE(Delay3, Delay3Single, delay3_single, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(value, delay_value(s));
  return ok(s, Delay3Single(std::move(hash), std::move(value)));
}

OSTREL_CASE_RULE(Delay3, Delay3Mintypmax, delay3_mintypmax, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(values, paren(s, &three_values<&mintypmax_expression>));
  return ok(s, Delay3Mintypmax(std::move(hash), std::move(values)));
}

// delay2 ::= # delay_value | # ( mintypmax_expression [ , mintypmax_expression ] )
OSTREL_RULE(Delay2, delay2, FirstSet("#")) {
  return with_fast_path<Delay2>(
      "delay2", s,
      [](Span s) {
        return delay_fast<Delay2, Delay2::Delay2Single, Delay2::Delay2Mintypmax>(s, &delay2_generic,
                                                                                 &two_values<&quick_value>);
      },
      &delay2_generic);
}

OSTREL_CASE_RULE(Delay2, Delay2Single, delay2_single, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(value, delay_value(s));
  return ok(s, Delay2Single(std::move(hash), std::move(value)));
}

OSTREL_CASE_RULE(Delay2, Delay2Mintypmax, delay2_mintypmax, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(values, paren(s, &two_values<&mintypmax_expression>));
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
