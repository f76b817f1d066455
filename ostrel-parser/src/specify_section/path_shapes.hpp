// The shapes that the simple and the edge-sensitive module paths share.
#pragma once

#include <string_view>
#include <utility>

#include "framework/parser.hpp"

namespace ostrel::parser {

// Whether "(", blanks and an edge word ("posedge", "negedge", "edge") as a whole word begin the text:
// the start of an edge-sensitive path, which no simple path has.
inline bool edge_path_lead(std::string_view t) {
  if (!t.starts_with('(')) return false;
  size_t n = 1;
  while (n < t.size() && is_blank(t[n])) ++n;
  size_t end = n;
  while (end < t.size() && is_identifier_char(static_cast<unsigned char>(t[end]))) ++end;
  const std::string_view word = t.substr(n, end - n);
  return word == "posedge" || word == "negedge" || word == "edge";
}

// description = path_delay_value, as R(description, "=", delay).
template <class R, class F>
PResult<R> path_with_delay(Span s, F description) {
  OSTREL_TRY(path, description(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(delay, path_delay_value(s));
  return ok(s, R(std::move(path), std::move(eq), std::move(delay)));
}

// left [ polarity_operator ] connection right, as Tuple(left, polarity, connection, right): the inside of
// a simple path's parentheses (inputs, "=>" or "*>", outputs) and of an edge-sensitive path's inner ones
// (outputs, ":", the data source).
template <class L, class R>
using PolarityConnection = Tuple<node_of<L>, Opt<PolarityOperator>, Symbol, node_of<R>>;
template <class L, class R>
PResult<PolarityConnection<L, R>> polarity_connection(Span s, L left, const char* connection, R right) {
  OSTREL_TRY(l, left(s));
  OSTREL_OPT(polarity, &polarity_operator);
  OSTREL_TRY(conn, symbol(s, connection));
  OSTREL_TRY(r, right(s));
  return ok(s, PolarityConnection<L, R>{std::move(l), std::move(polarity), std::move(conn), std::move(r)});
}

}  // namespace ostrel::parser
