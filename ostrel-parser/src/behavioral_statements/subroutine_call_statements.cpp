// Subroutine call statements: a call and its ";", or a function call cast to void.
#include "framework/parser.hpp"

namespace ostrel::parser {

// subroutine_call_statement ::= subroutine_call ; | void ' ( function_subroutine_call ) ;
OSTREL_RULE(SubroutineCallStatement, subroutine_call_statement, kFirstPrimary) {
  using U = SubroutineCallStatement;
  Choice<U> c(s);
  if (c.alt<U::SubroutineCall>(sequence_of(&subroutine_call, sym(";")))) return c.done();
  if (c.alt_union(&subroutine_call_statement_function)) return c.done();
  return c.fail();
}

// void ' ( function_subroutine_call ) ;
OSTREL_CASE_RULE(SubroutineCallStatement, SubroutineCallStatementFunction, subroutine_call_statement_function,
                 FirstSet("v")) {
  OSTREL_TRY(void_keyword, keyword(s, "void"));
  OSTREL_TRY(apostrophe, symbol(s, "'"));
  OSTREL_TRY(call, paren(s, &function_subroutine_call));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, SubroutineCallStatementFunction(std::move(void_keyword), std::move(apostrophe),
                                               std::move(call), std::move(semicolon)));
}

}  // namespace ostrel::parser
