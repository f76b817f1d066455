// The arguments of the system timing checks: events, limits, the notifier, conditions, delayed signals,
// flags, the threshold and the edge offsets. Each is a wrapper that names its argument in the tree.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "specify_section/delay_shapes.hpp"

namespace ostrel::parser {

namespace {

// The node of part wrapped as the argument record R.
template <class R, class F>
PResult<R> argument(Span s, F part) {
  OSTREL_TRY(node, part(s));
  return ok(s, R(std::move(node)));
}

// terminal_identifier [ constant_mintypmax_expression ], as R of the two.
template <class R>
PResult<R> delayed_with_mintypmax(Span s) {
  OSTREL_TRY(id, identifier_as<TerminalIdentifier>(s));
  OSTREL_TRY(delay, bracket(s, &constant_mintypmax_expression));
  return ok(s, R(std::move(id), std::move(delay)));
}

// : expression : expression, the typical and maximum values of a limit, each read by operand.
template <auto operand>
PResult<Tuple<Symbol, Expression, Symbol, Expression>> typical_and_maximum(Span s) {
  OSTREL_TRY(colon_1, symbol(s, ":"));
  OSTREL_TRY(typical, operand(s));
  OSTREL_TRY(colon_2, symbol(s, ":"));
  OSTREL_TRY(maximum, operand(s));
  return ok(s, Tuple<Symbol, Expression, Symbol, Expression>{std::move(colon_1), std::move(typical),
                                                             std::move(colon_2), std::move(maximum)});
}

}  // namespace

// timecheck_condition ::= mintypmax_expression
OSTREL_RULE(TimecheckCondition, timecheck_condition, kFirstExpression) {
  return argument<TimecheckCondition>(s, &mintypmax_expression);
}

// controlled_reference_event ::= controlled_timing_check_event
OSTREL_RULE(ControlledReferenceEvent, controlled_reference_event, FirstSet("pne")) {
  return argument<ControlledReferenceEvent>(s, &controlled_timing_check_event);
}

// data_event ::= timing_check_event
OSTREL_RULE(DataEvent, data_event, kFirstIdentifier) { return argument<DataEvent>(s, &timing_check_event); }

// delayed_data ::= terminal_identifier | terminal_identifier [ constant_mintypmax_expression ]
// The bracketed form first, since the name is its start.
OSTREL_RULE(DelayedData, delayed_data, kFirstIdentifier) {
  using U = DelayedData;
  Choice<U> c(s);
  if (c.alt_union(&delayed_data_with_mintypmax)) return c.done();
  if (c.alt<U::TerminalIdentifier>(&identifier_as<TerminalIdentifier>)) return c.done();
  return c.fail();
}

// terminal_identifier [ constant_mintypmax_expression ]
OSTREL_CASE_RULE(DelayedData, DelayedDataWithMintypmax, delayed_data_with_mintypmax, kFirstIdentifier) {
  return delayed_with_mintypmax<DelayedDataWithMintypmax>(s);
}

// delayed_reference ::= terminal_identifier | terminal_identifier [ constant_mintypmax_expression ]
// The bracketed form first, as for delayed_data.
OSTREL_RULE(DelayedReference, delayed_reference, kFirstIdentifier) {
  using U = DelayedReference;
  Choice<U> c(s);
  if (c.alt_union(&delayed_reference_with_mintypmax)) return c.done();
  if (c.alt<U::TerminalIdentifier>(&identifier_as<TerminalIdentifier>)) return c.done();
  return c.fail();
}

// terminal_identifier [ constant_mintypmax_expression ]
OSTREL_CASE_RULE(DelayedReference, DelayedReferenceWithMintypmax, delayed_reference_with_mintypmax,
                 kFirstIdentifier) {
  return delayed_with_mintypmax<DelayedReferenceWithMintypmax>(s);
}

// end_edge_offset ::= mintypmax_expression
OSTREL_RULE(EndEdgeOffset, end_edge_offset, kFirstExpression) {
  return argument<EndEdgeOffset>(s, &mintypmax_expression);
}

// event_based_flag ::= constant_expression
OSTREL_RULE(EventBasedFlag, event_based_flag, kFirstExpression) {
  return argument<EventBasedFlag>(s, &constant_expression);
}

// notifier ::= variable_identifier
// The variable name is read as variable_identifier reads it, without a memo entry of its own: nothing
// else asks for a variable name where a notifier stands.
OSTREL_RULE(Notifier, notifier, kFirstIdentifier) {
  return argument<Notifier>(s, &identifier_as<VariableIdentifier>);
}

// reference_event ::= timing_check_event
OSTREL_RULE(ReferenceEvent, reference_event, kFirstIdentifier) {
  return argument<ReferenceEvent>(s, &timing_check_event);
}

// remain_active_flag ::= constant_mintypmax_expression
OSTREL_RULE(RemainActiveFlag, remain_active_flag, kFirstExpression) {
  return argument<RemainActiveFlag>(s, &constant_mintypmax_expression);
}

// timestamp_condition ::= mintypmax_expression
OSTREL_RULE(TimestampCondition, timestamp_condition, kFirstExpression) {
  return argument<TimestampCondition>(s, &mintypmax_expression);
}

// start_edge_offset ::= mintypmax_expression
OSTREL_RULE(StartEdgeOffset, start_edge_offset, kFirstExpression) {
  return argument<StartEdgeOffset>(s, &mintypmax_expression);
}

// threshold ::= constant_expression
OSTREL_RULE(Threshold, threshold, kFirstExpression) { return argument<Threshold>(s, &constant_expression); }

// timing_check_limit ::= expression
// Also a min:typ:max triple, as cell libraries write their limits ("0:0:0"); a limit of one expression
// is that expression alone, and "1:2" is the limit 1 before ":2".
namespace {

PResult<TimingCheckLimit> timing_check_limit_generic(Span s) {
  OSTREL_TRY(expr, expression(s));
  OSTREL_OPT(typ_max, &typical_and_maximum<&expression>);
  return ok(s, TimingCheckLimit(std::move(expr), std::move(typ_max)));
}

// A fixed-point limit (real_delay) is the limit's expression. Without ":" after it the limit is that
// expression alone; with ":" the typical and maximum values are read as expression reads them, and
// where they do not match the generic body decides.
PResult<TimingCheckLimit> timing_check_limit_fast(Span s) {
  Opt<PResult<Expression>> first = real_delay(s);
  if (!first) return timing_check_limit_generic(s);
  const Span after = first->rest();
  if (!after.rest.starts_with(':')) {
    note_refusal(after, TriedItem::symbol(":"));
    return ok(after, TimingCheckLimit(first->take_node(), {}));
  }
  auto typ_max = typical_and_maximum<&delay_operand>(after);
  if (!typ_max.ok()) return timing_check_limit_generic(s);
  return ok(typ_max.rest(), TimingCheckLimit(first->take_node(), typ_max.take_node()));
}

}  // namespace

OSTREL_RULE(TimingCheckLimit, timing_check_limit, kFirstExpression) {
  if (!kFirstDigit.admits(s)) return timing_check_limit_generic(s);
  return with_fast_path<TimingCheckLimit>("timing_check_limit", s, &timing_check_limit_fast,
                                          &timing_check_limit_generic);
}

}  // namespace ostrel::parser
