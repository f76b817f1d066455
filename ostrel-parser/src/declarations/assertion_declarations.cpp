// Assertion declarations: sequence expressions, their delays, repetitions and instances, and the
// expression with an optional distribution.
#include "framework/parser.hpp"

namespace ostrel::parser {

// expression_or_dist ::= expression [ dist { dist_list } ]
// The distribution is all or nothing and belongs to the whole expression.
OSTREL_GUARDED_RULE(ExpressionOrDist, expression_or_dist, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  OSTREL_OPT(dist, sequence_of(kw("dist"), in_brace(&dist_list)));
  return ok(s, ExpressionOrDist(std::move(expr), std::move(dist)));
}

}  // namespace ostrel::parser
