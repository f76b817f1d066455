// Loop statements: the six loop forms, the for loop's header with its initialisation and step, the
// "var" keyword and the loop variables of foreach.
#include "behavioral_statements/looping_statements.hpp"

#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

using ForHeader = Tuple<Opt<ForInitialization>, Symbol, Opt<Expression>, Symbol, Opt<ForStep>>;

// ( [ for_initialization ] ; [ expression ] ; [ for_step ] ): the header of a for loop, without a memo
// entry or node of its own. Out of line, so that its parts are off the stack while the body is parsed.
[[gnu::noinline]] PResult<Paren<ForHeader>> for_header(Span s) {
  return paren(s, [](Span s) -> PResult<ForHeader> {
    OSTREL_OPT(init, &for_initialization);
    OSTREL_TRY(semicolon_1, symbol(s, ";"));
    OSTREL_OPT(condition, &expression);
    OSTREL_TRY(semicolon_2, symbol(s, ";"));
    OSTREL_OPT(step, &for_step);
    return ok(s, ForHeader{std::move(init), std::move(semicolon_1), std::move(condition),
                           std::move(semicolon_2), std::move(step)});
  });
}

// variable_identifier = expression: one variable of a loop-variable declaration.
PResult<Tuple<VariableIdentifier, Symbol, Expression>> for_variable(Span s) {
  return triple(s, &variable_identifier, sym("="), &expression);
}

// A position of the loop variables: a name, or nothing.
PResult<Opt<IndexVariableIdentifier>> loop_variable(Span s) {
  return optional(s, &identifier_as<IndexVariableIdentifier>);
}

// foreach_header statement: what follows "foreach". Out of line: with the header, the statement and the
// record in it the rule body's frame would pass the limit.
[[gnu::noinline]] PResult<LoopStatementForeach> foreach_after(Span s, Keyword foreach) {
  OSTREL_TRY(header, foreach_header(s));
  OSTREL_TRY(stmt, statement(s));
  return ok(s, LoopStatementForeach(std::move(foreach), std::move(header), std::move(stmt)));
}

}  // namespace

// loop_statement ::= forever statement_or_null | repeat ( expression ) statement_or_null
//   | while ( expression ) statement_or_null
//   | for ( [ for_initialization ] ; [ expression ] ; [ for_step ] ) statement_or_null
//   | do statement_or_null while ( expression ) ; | foreach ( ps_or_hierarchical_array_identifier
//     [ loop_variables ] ) statement
// Each form starts with a keyword of its own, so at most one gets past its first token.
namespace {

PResult<LoopStatement> loop_statement_generic(Span s) {
  using U = LoopStatement;
  Choice<U> c(s);
  if (c.alt_union(&loop_statement_forever)) return c.done();
  if (c.alt_union(&loop_statement_repeat)) return c.done();
  if (c.alt_union(&loop_statement_while)) return c.done();
  if (c.alt_union(&loop_statement_for)) return c.done();
  if (c.alt_union(&loop_statement_do_while)) return c.done();
  if (c.alt_union(&loop_statement_foreach)) return c.done();
  return c.fail();
}

// The form that the keyword at s opens: every other form refuses that word as its first token, so the
// form's success is the result. Where it fails, or no loop keyword stands, the generic body runs.
PResult<LoopStatement> loop_statement_fast(Span s) {
  const std::string_view word = s.rest.substr(0, shapes::word_length(s.rest));
  PResult<LoopStatement> (*form)(const Span&) = nullptr;
  if (word == "for") {
    form = &loop_statement_for;
  } else if (word == "foreach") {
    form = &loop_statement_foreach;
  } else if (word == "repeat") {
    form = &loop_statement_repeat;
  } else if (word == "while") {
    form = &loop_statement_while;
  } else if (word == "forever") {
    form = &loop_statement_forever;
  } else if (word == "do") {
    form = &loop_statement_do_while;
  } else {
    return loop_statement_generic(s);
  }
  PResult<LoopStatement> r = form(s);
  return r.ok() || !r.recoverable() ? std::move(r) : loop_statement_generic(s);
}

}  // namespace

OSTREL_RULE(LoopStatement, loop_statement, FirstSet("frwd")) {
  return with_fast_path<LoopStatement>("loop_statement", s, &loop_statement_fast, &loop_statement_generic);
}

// forever statement_or_null
OSTREL_CASE_RULE(LoopStatement, LoopStatementForever, loop_statement_forever, FirstSet("f")) {
  OSTREL_TRY(forever, keyword(s, "forever"));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, LoopStatementForever(std::move(forever), std::move(stmt)));
}

// repeat ( expression ) statement_or_null
OSTREL_CASE_RULE(LoopStatement, LoopStatementRepeat, loop_statement_repeat, FirstSet("r")) {
  OSTREL_TRY(repeat, keyword(s, "repeat"));
  OSTREL_TRY(count, paren(s, &expression));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, LoopStatementRepeat(std::move(repeat), std::move(count), std::move(stmt)));
}

// while ( expression ) statement_or_null
OSTREL_CASE_RULE(LoopStatement, LoopStatementWhile, loop_statement_while, FirstSet("w")) {
  OSTREL_TRY(while_keyword, keyword(s, "while"));
  OSTREL_TRY(condition, paren(s, &expression));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, LoopStatementWhile(std::move(while_keyword), std::move(condition), std::move(stmt)));
}

// for ( [ for_initialization ] ; [ expression ] ; [ for_step ] ) statement_or_null
OSTREL_CASE_RULE(LoopStatement, LoopStatementFor, loop_statement_for, FirstSet("f")) {
  OSTREL_TRY(for_keyword, keyword(s, "for"));
  OSTREL_TRY(header, for_header(s));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, LoopStatementFor(std::move(for_keyword), std::move(header), std::move(stmt)));
}

// do statement_or_null while ( expression ) ;
OSTREL_CASE_RULE(LoopStatement, LoopStatementDoWhile, loop_statement_do_while, FirstSet("d")) {
  OSTREL_TRY(do_keyword, keyword(s, "do"));
  OSTREL_TRY(stmt, statement_or_null(s));
  OSTREL_TRY(while_keyword, keyword(s, "while"));
  OSTREL_TRY(condition, paren(s, &expression));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, LoopStatementDoWhile(std::move(do_keyword), std::move(stmt), std::move(while_keyword),
                                    std::move(condition), std::move(semicolon)));
}

// foreach ( ps_or_hierarchical_array_identifier [ loop_variables ] ) statement
// The body is a statement: a null statement is none.
OSTREL_CASE_RULE(LoopStatement, LoopStatementForeach, loop_statement_foreach, FirstSet("f")) {
  OSTREL_TRY(foreach, keyword(s, "foreach"));
  return foreach_after(s, std::move(foreach));
}

// for_initialization ::= list_of_variable_assignments
//                      | for_variable_declaration { , for_variable_declaration }
// Assignments first: a declaration fails as an assignment list at its type keyword, or after a type
// name where the "=" is missing.
namespace {

PResult<ForInitialization> for_initialization_generic(Span s) {
  using U = ForInitialization;
  Choice<U> c(s);
  if (c.alt<U::ListOfVariableAssignments>(&list_of_variable_assignments)) return c.done();
  if (c.alt_union(&for_initialization_declaration)) return c.done();
  return c.fail();
}

// Where a type keyword (or "var") stands and no "'" follows it, the assignment list fails: no lvalue
// starts with a reserved word but for an assignment pattern's type, which needs "'" right after it, and
// its furthest refusal lies where that "'" is missing, short of what the declaration's type, names and
// values read from there. So the declarations are the result where they succeed; where they fail, the
// generic body runs.
PResult<ForInitialization> for_initialization_after_type_word(Span s) {
  PResult<ForInitialization> r = for_initialization_declaration(s);
  return r.ok() || !r.recoverable() ? std::move(r) : for_initialization_generic(s);
}

}  // namespace

OSTREL_RULE(ForInitialization, for_initialization, kFirstLvalue) {
  const std::string_view word = leading_keyword(s);
  if (word.empty() || !(word == "var" || is_data_type_word(word))) return for_initialization_generic(s);
  const char next = shapes::byte_after_blanks(s.rest, word.size());
  if (next == '\'' || next == '/' || next == '\0') return for_initialization_generic(s);
  return with_fast_path<ForInitialization>("for_initialization", s, &for_initialization_after_type_word,
                                           &for_initialization_generic);
}

// for_variable_declaration { , for_variable_declaration }
OSTREL_GUARDED_CASE_RULE(ForInitialization, ForInitializationDeclaration, for_initialization_declaration,
                         kFirstDataType) {
  OSTREL_TRY(decls, list(s, ",", &for_variable_declaration));
  return ok(s, ForInitializationDeclaration(std::move(decls)));
}

// for_variable_declaration ::= [ var ] data_type variable_identifier = expression
//   { , variable_identifier = expression }
// A "," before a type keyword ends the list: the name refuses the keyword, and the declarations' list
// takes the "," for a declaration of its own.
OSTREL_RULE(ForVariableDeclaration, for_variable_declaration, kFirstDataType) {
  OSTREL_OPT(var_keyword, &var);
  OSTREL_TRY(type, data_type(s));
  OSTREL_TRY(variables, list(s, ",", &for_variable));
  return ok(s, ForVariableDeclaration(std::move(var_keyword), std::move(type), std::move(variables)));
}

// var
OSTREL_RULE(Var, var, FirstSet("v")) {
  OSTREL_TRY(kw_var, keyword(s, "var"));
  return ok(s, Var(std::move(kw_var)));
}

// for_step ::= for_step_assignment { , for_step_assignment }
OSTREL_GUARDED_RULE(ForStep, for_step, kFirstExpression) {
  OSTREL_TRY(steps, list(s, ",", &for_step_assignment));
  return ok(s, ForStep(std::move(steps)));
}

// for_step_assignment ::= operator_assignment | inc_or_dec_expression | function_subroutine_call
// "++" and "--" are no assignment operators, so an increment reaches the second form, a call the third.
namespace {

PResult<ForStepAssignment> for_step_assignment_generic(Span s) {
  using U = ForStepAssignment;
  Choice<U> c(s);
  if (c.alt<U::OperatorAssignment>(&operator_assignment)) return c.done();
  if (c.alt<U::IncOrDecExpression>(&inc_or_dec_expression)) return c.done();
  if (c.alt<U::FunctionSubroutineCall>(&function_subroutine_call)) return c.done();
  return c.fail();
}

// A plain-named lvalue (the fast path of variable_lvalue) before "++" or "--": the operator assignment
// reads that lvalue and fails at the operator, which is no assignment operator, so the increment or
// decrement is the result where it succeeds. Elsewhere, or where it fails, the generic body runs.
PResult<ForStepAssignment> for_step_assignment_fast(Span s) {
  using U = ForStepAssignment;
  if (!shapes::starts_with_plain_name(s.rest)) return for_step_assignment_generic(s);
  PResult<VariableLvalue> lvalue = variable_lvalue(s);
  if (!lvalue.ok() && !lvalue.recoverable()) return lvalue.take_failure();
  if (!shapes::plain_lvalue(lvalue)) return for_step_assignment_generic(s);
  const std::string_view after = lvalue.rest().rest;
  if (!after.starts_with("++") && !after.starts_with("--")) return for_step_assignment_generic(s);
  PResult<IncOrDecExpression> step = inc_or_dec_expression(s);
  if (!step.ok()) return step.recoverable() ? for_step_assignment_generic(s) : step.take_failure();
  return ok(step.rest(), U(U::IncOrDecExpression{}, step.take_node()));
}

}  // namespace

OSTREL_RULE(ForStepAssignment, for_step_assignment, kFirstExpression) {
  return with_fast_path<ForStepAssignment>("for_step_assignment", s, &for_step_assignment_fast,
                                           &for_step_assignment_generic);
}

// ( ps_or_hierarchical_array_identifier [ loop_variables ] { [ loop_variables ] } ): the header of a
// foreach loop and of a foreach constraint. The brackets after the first are the chained form that
// simulators take for one list, "a[i][j]" for "a[i, j]"; the array's name reads every bracket that a
// "." follows, so the standard header is read as before and the further brackets only follow it.
PResult<ForeachHeader> foreach_header(Span s) {
  return paren(s, sequence_of(&ps_or_hierarchical_array_identifier, in_bracket(&loop_variables),
                              [](Span s) { return zero_or_more(s, in_bracket(&loop_variables)); }));
}

// loop_variables ::= [ index_variable_identifier ] { , [ index_variable_identifier ] }
// Every position may be empty, so the list may consume nothing.
OSTREL_RULE(LoopVariables, loop_variables) {
  OSTREL_TRY(positions, list(s, ",", &loop_variable));
  return ok(s, LoopVariables(std::move(positions)));
}

}  // namespace ostrel::parser
