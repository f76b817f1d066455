// Timing control statements: delay and event controls, the statements they guard, and event expressions.
#include "behavioral_statements/statement_shapes.hpp"
#include "expressions/name_primary.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// The condition of an event: "iff" and an expression, both or neither.
constexpr auto iff_condition = sequence_of(kw("iff"), &expression);

}  // namespace

// procedural_timing_control_statement ::= procedural_timing_control statement_or_null
OSTREL_RULE(ProceduralTimingControlStatement, procedural_timing_control_statement, FirstSet("#@")) {
  OSTREL_TRY(control, procedural_timing_control(s));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, ProceduralTimingControlStatement(std::move(control), std::move(stmt)));
}

// delay_or_event_control ::= delay_control | event_control | repeat ( expression ) event_control
// Where "r" but not "repeat" begins the text (a name such as "r0" after "<="), the controls are refused
// at their first byte and "repeat" at the start, so every form fails there (no_control).
namespace {

PResult<DelayOrEventControl> delay_or_event_control_generic(Span s) {
  using U = DelayOrEventControl;
  Choice<U> c(s);
  if (c.alt<U::DelayControl>(&delay_control)) return c.done();
  if (c.alt<U::EventControl>(&event_control)) return c.done();
  if (c.alt_union(&delay_or_event_control_repeat)) return c.done();
  return c.fail();
}

PResult<DelayOrEventControl> no_control(Span s) {
  note_refusal(s, TriedItem::keyword("repeat"));
  return fail(s, EntryKind::NoAlternative);
}

}  // namespace

OSTREL_RULE(DelayOrEventControl, delay_or_event_control, FirstSet("#@r")) {
  if (!s.rest.starts_with('r') || s.rest.starts_with("repeat")) return delay_or_event_control_generic(s);
  return with_fast_path<DelayOrEventControl>("delay_or_event_control", s, &no_control,
                                             &delay_or_event_control_generic);
}

// repeat ( expression ) event_control
OSTREL_CASE_RULE(DelayOrEventControl, DelayOrEventControlRepeat, delay_or_event_control_repeat,
                 FirstSet("r")) {
  OSTREL_TRY(repeat, keyword(s, "repeat"));
  OSTREL_TRY(count, paren(s, &expression));
  OSTREL_TRY(control, event_control(s));
  return ok(s, DelayOrEventControlRepeat(std::move(repeat), std::move(count), std::move(control)));
}

// delay_control ::= # delay_value | # ( mintypmax_expression )
// No delay value starts with "(", so `#(5)` is the second form and `#(1, 2)` neither; both fail on the
// second "#" of "##".
OSTREL_RULE(DelayControl, delay_control, FirstSet("#")) {
  Choice<DelayControl> c(s);
  if (c.alt_union(&delay_control_delay)) return c.done();
  if (c.alt_union(&delay_control_mintypmax)) return c.done();
  return c.fail();
}

// # delay_value
OSTREL_CASE_RULE(DelayControl, DelayControlDelay, delay_control_delay, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(value, delay_value(s));
  return ok(s, DelayControlDelay(std::move(hash), std::move(value)));
}

// # ( mintypmax_expression )
OSTREL_CASE_RULE(DelayControl, DelayControlMintypmax, delay_control_mintypmax, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(value, paren(s, &mintypmax_expression));
  return ok(s, DelayControlMintypmax(std::move(hash), std::move(value)));
}

// event_control ::= @ hierarchical_event_identifier | @ ( event_expression ) | @* | @ (*)
//                 | @ ps_or_hierarchical_sequence_identifier
// A name is the first form unless "::" follows it: `@p::s` and `@$unit::s` are the sequence form.
// `@(*)` reaches the fourth form after the second fails on the "*".
OSTREL_RULE(EventControl, event_control, FirstSet("@")) {
  Choice<EventControl> c(s);
  if (c.alt_union(not_followed_by(&event_control_event_identifier, sym("::")))) return c.done();
  if (c.alt_union(&event_control_event_expression)) return c.done();
  if (c.alt_union(&event_control_asterisk)) return c.done();
  if (c.alt_union(&event_control_paren_asterisk)) return c.done();
  if (c.alt_union(&event_control_sequence_identifier)) return c.done();
  return c.fail();
}

// @ hierarchical_event_identifier
OSTREL_CASE_RULE(EventControl, EventControlEventIdentifier, event_control_event_identifier, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(id, (identifier_as<HierarchicalEventIdentifier, &hierarchical_identifier>(s)));
  return ok(s, EventControlEventIdentifier(std::move(at), std::move(id)));
}

// @ ( event_expression )
OSTREL_CASE_RULE(EventControl, EventControlEventExpression, event_control_event_expression, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(expr, paren(s, &event_expression));
  return ok(s, EventControlEventExpression(std::move(at), std::move(expr)));
}

// @*, one symbol: `@ *` is no event control.
OSTREL_CASE_RULE(EventControl, EventControlAsterisk, event_control_asterisk, FirstSet("@")) {
  OSTREL_TRY(at_asterisk, symbol(s, "@*"));
  return ok(s, EventControlAsterisk(std::move(at_asterisk)));
}

// @ ( * )
OSTREL_CASE_RULE(EventControl, EventControlParenAsterisk, event_control_paren_asterisk, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(asterisk, paren(s, sym("*")));
  return ok(s, EventControlParenAsterisk(std::move(at), std::move(asterisk)));
}

// @ ps_or_hierarchical_sequence_identifier
OSTREL_CASE_RULE(EventControl, EventControlSequenceIdentifier, event_control_sequence_identifier,
                 FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(id, ps_or_hierarchical_sequence_identifier(s));
  return ok(s, EventControlSequenceIdentifier(std::move(at), std::move(id)));
}

// event_expression ::= [ edge_identifier ] expression [ iff expression ]
//   | sequence_instance [ iff expression ] | event_expression or event_expression
//   | event_expression , event_expression | ( event_expression )
// The chains first: the guard refuses a chain as the left operand of one at the same position, so the
// left operand is a single event and the rest of the chain the right one, whatever the separators
// (there is no precedence between "or" and ","). An expression may be parenthesised, so `(a)` is the
// expression form; a name with arguments is one too, so the sequence form takes only what no
// expression reads (event_expression_single).
namespace {

PResult<EventExpression> event_expression_generic(Span s) {
  Choice<EventExpression> c(s);
  if (c.alt_union(&event_expression_or)) return c.done();
  if (c.alt_union(&event_expression_comma)) return c.done();
  if (c.alt_union(&event_expression_single)) return c.done();
  if (c.alt_union(&event_expression_sequence)) return c.done();
  if (c.alt_union(&event_expression_paren)) return c.done();
  return c.fail();
}

// Where neither chain is refused by its guard here, and the expression form reads a first event that
// ")", "," or "or" follows. Under the guards a chain's left operand is that single event (the chains are
// refused there, and the expression form, tried before the sequence and parenthesized forms, succeeds
// and stops before no "("). So before ")" both chains fail for want of "or" or "," and the single event
// is the result; before "or" the or chain's right operand is the event expression after it; before ","
// the or chain's left operand is the comma chain, after which no "or" can follow where the comma chain
// takes all it can, and the comma chain with the event expression after the "," is the result. Where
// the right operand fails, or anything else stands, the generic body runs.
PResult<EventExpression> event_expression_fast(Span s) {
  using U = EventExpression;
  if (read_guard_flag(s, guard_slot::event_expression_or) ||
      read_guard_flag(s, guard_slot::event_expression_comma)) {
    return event_expression_generic(s);
  }
  PResult<EventExpression> first = event_expression_expression(s);
  if (!first.ok()) return first.recoverable() ? event_expression_generic(s) : first;
  const Span after = first.rest();
  if (after.rest.starts_with(')')) {
    note_refusal(after, TriedItem::symbol(","));
    return first;
  }
  const bool is_or = leading_keyword(after) == "or";
  if (!is_or && !after.rest.starts_with(',')) return event_expression_generic(s);
  if (is_or) {
    PResult<Keyword> or_keyword = keyword(after, "or");
    if (!or_keyword.ok()) return event_expression_generic(s);
    PResult<EventExpression> right = event_expression(or_keyword.rest());
    if (!right.ok()) return right.recoverable() ? event_expression_generic(s) : right;
    return ok(right.rest(),
              U(U::EventExpressionOr{},
                EventExpressionOr(first.take_node(), or_keyword.take_node(), right.take_node())));
  }
  PResult<Symbol> comma = symbol(after, ",");
  if (!comma.ok()) return event_expression_generic(s);
  PResult<EventExpression> right = event_expression(comma.rest());
  if (!right.ok()) return right.recoverable() ? event_expression_generic(s) : right;
  return ok(right.rest(), U(U::EventExpressionComma{},
                            EventExpressionComma(first.take_node(), comma.take_node(), right.take_node())));
}

}  // namespace

OSTREL_RULE(EventExpression, event_expression, kFirstExpression) {
  return with_fast_path<EventExpression>("event_expression", s, &event_expression_fast,
                                         &event_expression_generic);
}

// event_expression or event_expression
OSTREL_GUARDED_CASE_RULE(EventExpression, EventExpressionOr, event_expression_or, kFirstExpression) {
  OSTREL_TRY(left, event_expression(s));
  OSTREL_TRY(or_keyword, keyword(s, "or"));
  OSTREL_TRY(right, event_expression(s));
  return ok(s, EventExpressionOr(std::move(left), std::move(or_keyword), std::move(right)));
}

// event_expression , event_expression
OSTREL_GUARDED_CASE_RULE(EventExpression, EventExpressionComma, event_expression_comma, kFirstExpression) {
  OSTREL_TRY(left, event_expression(s));
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(right, event_expression(s));
  return ok(s, EventExpressionComma(std::move(left), std::move(comma), std::move(right)));
}

namespace {

// The position of the word after the blanks that follow position n of t.
size_t next_word_at(std::string_view t, size_t n) {
  while (n < t.size() && is_blank(t[n])) ++n;
  return n;
}

// Whether t is an optional edge word, then a plain name that the word "or" follows (blanks between).
bool edge_name_before_or(std::string_view t) {
  size_t at = 0;
  if (const size_t n = shapes::word_length(t); n != 0) {
    const std::string_view word = t.substr(0, n);
    if (word == "posedge" || word == "negedge" || word == "edge") at = next_word_at(t, n);
  }
  const std::string_view name = t.substr(at);
  const size_t n = shapes::word_length(name);
  if (n == 0 || is_keyword(name.substr(0, n))) return false;
  const std::string_view after = name.substr(next_word_at(name, n));
  return shapes::word_length(after) == 2 && after.starts_with("or");
}

// The operand of an event where a primary that the keyword "or" follows starts it, and no left-recursive
// expression form is refused here by its guard: no operator, "?", "inside", "++", "--" or other
// continuation of any expression form starts with "or", so every form but the primary fails after it and
// the expression is that primary; the binary form is refused at "or", which is noted. Elsewhere, an
// expression.
PResult<Expression> event_operand(Span s) {
  if (read_guard_flag(s, guard_slot::expression_binary) ||
      read_guard_flag(s, guard_slot::conditional_expression) ||
      read_guard_flag(s, guard_slot::cond_predicate) ||
      read_guard_flag(s, guard_slot::cond_predicate_ternary) ||
      read_guard_flag(s, guard_slot::inc_or_dec_expression_suffix)) {
    return expression(s);
  }
  PResult<Primary> operand = operand_primary(s);
  if (!operand.ok() || leading_keyword(operand.rest()) != "or") return expression(s);
  note_refusal(operand.rest(), TriedItem::symbol("?"));
  return ok(operand.rest(), Expression(Expression::Primary{}, operand.take_node()));
}

// The body of event_expression_expression; Fast reads a primary before "or" without the other
// expression forms (event_operand).
template <bool Fast>
PResult<EventExpressionExpression> event_expression_expression_form(Span s) {
  OSTREL_OPT(edge, &edge_identifier);
  OSTREL_TRY(expr, Fast ? event_operand(s) : expression(s));
  OSTREL_OPT(iff, iff_condition);
  return ok(s, EventExpressionExpression(std::move(edge), std::move(expr), std::move(iff)));
}

}  // namespace

// [ edge_identifier ] expression [ iff expression ]
OSTREL_GUARDED_CASE_RULE(EventExpression, EventExpressionExpression, event_expression_expression,
                         kFirstExpression) {
  if (!edge_name_before_or(s.rest)) return event_expression_expression_form<false>(s);
  return with_fast_path<EventExpressionExpression>("event_expression_expression", s,
                                                   &event_expression_expression_form<true>,
                                                   &event_expression_expression_form<false>);
}

// The expression form, or the sequence form where the expression stops before "(" and the sequence
// instance reads further: arguments that only a sequence takes ("s (posedge a)", "s (a ##1 b)").
OSTREL_PLAIN_RULE(EventExpression, event_expression_single) {
  PResult<EventExpression> expr = event_expression_expression(s);
  if (!expr.ok() || !expr.rest().rest.starts_with('(') || expr.rest().rest.starts_with("(*")) return expr;
  return further_of(std::move(expr), event_expression_sequence(s));
}

// sequence_instance [ iff expression ]
OSTREL_CASE_RULE(EventExpression, EventExpressionSequence, event_expression_sequence, kFirstHierarchical) {
  OSTREL_TRY(sequence, sequence_instance(s));
  OSTREL_OPT(iff, iff_condition);
  return ok(s, EventExpressionSequence(std::move(sequence), std::move(iff)));
}

// ( event_expression )
OSTREL_CASE_RULE(EventExpression, EventExpressionParen, event_expression_paren, FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &event_expression));
  return ok(s, EventExpressionParen(std::move(expr)));
}

// procedural_timing_control ::= delay_control | event_control | cycle_delay
// "##" fails both delay forms on its second "#" and reaches the cycle delay.
OSTREL_RULE(ProceduralTimingControl, procedural_timing_control, FirstSet("#@")) {
  using U = ProceduralTimingControl;
  Choice<U> c(s);
  if (c.alt<U::DelayControl>(&delay_control)) return c.done();
  if (c.alt<U::EventControl>(&event_control)) return c.done();
  if (c.alt<U::CycleDelay>(&cycle_delay)) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
