// Pieces that the property specification and the cover sequence statement share.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

using DisableClause = Tuple<Keyword, Keyword, Paren<ExpressionOrDist>>;

// disable iff ( expression_or_dist ): one unit after the optional clocking event; without its
// parentheses it is absent, and the expression after it then meets "disable".
inline PResult<DisableClause> disable_clause(Span s) {
  return sequence(s, kw("disable"), kw("iff"), in_paren(&expression_or_dist));
}

}  // namespace ostrel::parser
