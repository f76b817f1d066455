// Clocking blocks: the clocking event.
#include "framework/parser.hpp"

namespace ostrel::parser {

// clocking_event ::= @ identifier | @ ( event_expression )
// A plain name ends the event, whatever follows: `@cb.clk` leaves `.clk`.
OSTREL_RULE(ClockingEvent, clocking_event, FirstSet("@")) {
  Choice<ClockingEvent> c(s);
  if (c.alt_union(&clocking_event_identifier)) return c.done();
  if (c.alt_union(&clocking_event_expression)) return c.done();
  return c.fail();
}

// @ identifier
OSTREL_CASE_RULE(ClockingEvent, ClockingEventIdentifier, clocking_event_identifier, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(id, identifier(s));
  return ok(s, ClockingEventIdentifier(std::move(at), std::move(id)));
}

// @ ( event_expression )
OSTREL_CASE_RULE(ClockingEvent, ClockingEventExpression, clocking_event_expression, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(expr, paren(s, &event_expression));
  return ok(s, ClockingEventExpression(std::move(at), std::move(expr)));
}

}  // namespace ostrel::parser
