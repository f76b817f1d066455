// Constraints: distribution lists, their items and weights.
#include "framework/parser.hpp"

namespace ostrel::parser {

// dist_list ::= dist_item { , dist_item }
// A "," whose item fails stays unread, for the caller's "}" to meet.
OSTREL_GUARDED_RULE(DistList, dist_list, kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(items, list(s, ",", &dist_item));
  return ok(s, DistList(std::move(items)));
}

// dist_item ::= value_range [ dist_weight ]
// A malformed weight is simply absent.
OSTREL_GUARDED_RULE(DistItem, dist_item, kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(range, value_range(s));
  OSTREL_OPT(weight, &dist_weight);
  return ok(s, DistItem(std::move(range), std::move(weight)));
}

// dist_weight ::= := expression | :/ expression
OSTREL_RULE(DistWeight, dist_weight, FirstSet(":")) {
  using U = DistWeight;
  Choice<U> c(s);
  if (c.alt<U::DistWeightEqual>(&dist_weight_equal)) return c.done();
  if (c.alt<U::DistWeightDivide>(&dist_weight_divide)) return c.done();
  return c.fail();
}

// := expression
OSTREL_RULE(DistWeightEqual, dist_weight_equal, FirstSet(":")) {
  OSTREL_TRY(op, symbol(s, ":="));
  OSTREL_TRY(expr, expression(s));
  return ok(s, DistWeightEqual(std::move(op), std::move(expr)));
}

// :/ expression
OSTREL_RULE(DistWeightDivide, dist_weight_divide, FirstSet(":")) {
  OSTREL_TRY(op, symbol(s, ":/"));
  OSTREL_TRY(expr, expression(s));
  return ok(s, DistWeightDivide(std::move(op), std::move(expr)));
}

}  // namespace ostrel::parser
