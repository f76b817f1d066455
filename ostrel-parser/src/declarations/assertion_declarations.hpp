// Pieces that the property specification, the cover sequence statement and the actual arguments share.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

using DisableClause = Tuple<Keyword, Keyword, Paren<ExpressionOrDist>>;

// disable iff ( expression_or_dist ): one unit after the optional clocking event; without its
// parentheses it is absent, and the expression after it then meets "disable".
inline PResult<DisableClause> disable_clause(Span s) {
  return sequence(s, kw("disable"), kw("iff"), in_paren(&expression_or_dist));
}

// Whether "or" or "iff" starts s: where an event expression reads on after a sequence or property
// expression has stopped. The text is only looked at; no refusal is noted.
inline bool before_event_operator(const Span& s) {
  const std::string_view r = s.rest;
  const size_t n = r.starts_with("or") ? 2 : r.starts_with("iff") ? 3 : 0;
  return n != 0 && (r.size() == n || !is_identifier_char(r[n]));
}

// An actual argument read as `first` (tag First), or as `event` (tag Event) where `first` fails or stops
// before "or" or "iff" and `event` reads further: "a iff b", "a or posedge b".
template <class U, class First, class Event, class F, class E>
PResult<U> first_or_event_form(Span s, F first, E event) {
  PResult<node_of<F>> head = first(s);
  if (head.ok() && !before_event_operator(head.rest())) return ok(head.rest(), U(First{}, head.take_node()));
  if (!head.ok() && !head.recoverable()) return head.take_failure();
  PResult<node_of<E>> other = event(s);
  if (!other.ok() && !other.recoverable()) return other.take_failure();
  if (other.ok() && (!head.ok() || other.rest().offset > head.rest().offset)) {
    return ok(other.rest(), U(Event{}, other.take_node()));
  }
  if (head.ok()) return ok(head.rest(), U(First{}, head.take_node()));
  FurthestReport report;
  report.add(head.take_failure());
  report.add(other.take_failure());
  return std::move(report).no_alternative(s);
}

}  // namespace ostrel::parser
