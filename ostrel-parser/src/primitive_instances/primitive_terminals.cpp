// Primitive terminals: the role of each connection of a gate, switch or user-defined primitive instance.
//
// A terminal is an expression or a net lvalue in a node of its own; its place in the instance gives the
// role, so the four expression terminals accept the same texts, and so do the two lvalue ones.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// Where a net lvalue can start: a net name ($unit:: or $root included), "{" or an assignment pattern.
constexpr FirstSet kFirstNetLvalue = kFirstHierarchical | FirstSet("{'");

// The expression as the terminal T.
template <class T>
PResult<T> expression_terminal(Span s) {
  OSTREL_TRY(expr, expression(s));
  return ok(s, T(std::move(expr)));
}

// The net lvalue as the terminal T.
template <class T>
PResult<T> lvalue_terminal(Span s) {
  OSTREL_TRY(lvalue, net_lvalue(s));
  return ok(s, T(std::move(lvalue)));
}

}  // namespace

// enable_terminal ::= expression
OSTREL_RULE(EnableTerminal, enable_terminal, kFirstExpression) {
  return expression_terminal<EnableTerminal>(s);
}

// inout_terminal ::= net_lvalue
OSTREL_RULE(InoutTerminal, inout_terminal, kFirstNetLvalue) { return lvalue_terminal<InoutTerminal>(s); }

// input_terminal ::= expression
OSTREL_RULE(InputTerminal, input_terminal, kFirstExpression) { return expression_terminal<InputTerminal>(s); }

// ncontrol_terminal ::= expression
OSTREL_RULE(NcontrolTerminal, ncontrol_terminal, kFirstExpression) {
  return expression_terminal<NcontrolTerminal>(s);
}

// output_terminal ::= net_lvalue
OSTREL_RULE(OutputTerminal, output_terminal, kFirstNetLvalue) { return lvalue_terminal<OutputTerminal>(s); }

// pcontrol_terminal ::= expression
OSTREL_RULE(PcontrolTerminal, pcontrol_terminal, kFirstExpression) {
  return expression_terminal<PcontrolTerminal>(s);
}

}  // namespace ostrel::parser
