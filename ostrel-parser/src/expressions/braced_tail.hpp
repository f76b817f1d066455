// An expression before a brace group that its last tagged member would otherwise take as its value.
#pragma once

#include <utility>

#include "framework/parser.hpp"

namespace ostrel::parser {

// The expression e, read at start, without the brace group that ends it as the value of its last tagged
// member ("tagged a { }", "x + tagged a {b}"), and the place where that group begins; absent where e
// does not end so.
struct BracedTail {
  Expression expression;
  Span at;
};
Opt<BracedTail> without_braced_value(const Expression& e, const Span& start);

// expression, then `rest`. A tagged member's value is taken greedily, so where `rest` fails after the
// expression and the expression ends with a member whose value is a brace group, the member is read
// without it and `rest` from that group: the bins of "coverpoint tagged a { }", the concatenation of
// "{ tagged a {b} }". The first failure stands where that reads no further.
template <class F>
PResult<Tuple<Expression, node_of<F>>> expression_then_braced(Span s, F&& rest) {
  using R = Tuple<Expression, node_of<F>>;
  const Span start = s;
  OSTREL_TRY(expr, expression(s));
  auto after = rest(s);
  if (after.ok()) return ok(after.rest(), R{std::move(expr), after.take_node()});
  if (!after.recoverable()) return after.take_failure();
  if (Opt<BracedTail> tail = without_braced_value(expr, start)) {
    if (auto again = rest(tail->at); again.ok()) {
      return ok(again.rest(), R{std::move(tail->expression), again.take_node()});
    } else if (!again.recoverable()) {
      return again.take_failure();
    }
  }
  return after.take_failure();
}

}  // namespace ostrel::parser
