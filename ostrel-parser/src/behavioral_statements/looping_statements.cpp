// Loop statements; so far the "var" keyword, which data declarations hold as a node of its own.
#include "framework/parser.hpp"

namespace ostrel::parser {

// var
OSTREL_RULE(Var, var, FirstSet("v")) {
  OSTREL_TRY(kw_var, keyword(s, "var"));
  return ok(s, Var(std::move(kw_var)));
}

}  // namespace ostrel::parser
