// Subroutine call statements: a call and its ";", or a function call cast to void.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

// subroutine_call_statement ::= subroutine_call ; | void ' ( function_subroutine_call ) ;
namespace {

PResult<SubroutineCallStatement> subroutine_call_statement_generic(Span s) {
  using U = SubroutineCallStatement;
  Choice<U> c(s);
  if (c.alt<U::SubroutineCall>(sequence_of(&subroutine_call, sym(";")))) return c.done();
  if (c.alt_union(&subroutine_call_statement_function)) return c.done();
  return c.fail();
}

// Where the reserved word "void" stands, the cast form: no call starts with it (no name, system name,
// "randomize" or "std" is "void", and a method call's root, a primary or class handle, is no cast with
// "void" as its type), so the call form fails there, refusing the word, and the cast form, which reads
// past it, is the result. Where it fails, the generic body runs.
PResult<SubroutineCallStatement> subroutine_call_statement_void(Span s) {
  PResult<SubroutineCallStatement> r = subroutine_call_statement_function(s);
  if (!r.ok() && r.recoverable()) return subroutine_call_statement_generic(s);
  return r;
}

}  // namespace

OSTREL_RULE(SubroutineCallStatement, subroutine_call_statement, kFirstPrimary) {
  if (!s.rest.starts_with("void") || leading_keyword(s) != "void")
    return subroutine_call_statement_generic(s);
  return with_fast_path<SubroutineCallStatement>(
      "subroutine_call_statement", s, &subroutine_call_statement_void, &subroutine_call_statement_generic);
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
