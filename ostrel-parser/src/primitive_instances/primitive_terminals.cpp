// Primitive terminals: the role of each connection of a gate, switch or user-defined primitive instance.
//
// A terminal is an expression or a net lvalue in a node of its own; its place in the instance gives the
// role, so the four expression terminals accept the same texts, and so do the two lvalue ones.
#include <utility>

#include "expressions/name_primary.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "primitive_instances/instance_form.hpp"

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

// The simple name at s where "," or ")" follows it: no select, dotted name, call, cast or operator
// continues it there, so the expression and the net lvalue read the name alone.
Opt<PResult<Identifier>> plain_terminal_name(Span s) {
  if (!kFirstSimpleIdentifier.admits(s)) return {};
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok() || (!id.rest().rest.starts_with(',') && !id.rest().rest.starts_with(')'))) return {};
  return id;
}

}  // namespace

// The expression is a hierarchical primary of the name with an empty select. A terminal follows the
// "(" or "," of its instance, so no guard is set at its position. The refusals of the generic rules lie
// just after the name.
Opt<PResult<Expression>> plain_name_expression(Span s) {
  Opt<PResult<Identifier>> id = plain_terminal_name(s);
  if (!id) return {};
  const Span after = id->rest();
  note_refusal(after, TriedItem::symbol("."));
  return PResult<Expression>(after, Expression(Expression::Primary{}, plain_name_primary(id->take_node())));
}

// The net lvalue is the name form with no package scope and an empty select.
Opt<PResult<NetLvalue>> plain_name_lvalue(Span s) {
  Opt<PResult<Identifier>> id = plain_terminal_name(s);
  if (!id) return {};
  const Span after = id->rest();
  note_refusal(after, TriedItem::symbol("["));
  using Name = PsOrHierarchicalNetIdentifier;
  return PResult<NetLvalue>(
      after, NetLvalue(NetLvalue::NetLvalueIdentifier{},
                       NetLvalueIdentifier(Name(Name::PsOrHierarchicalNetIdentifierPackageScope{},
                                                PsOrHierarchicalNetIdentifierPackageScope(
                                                    {}, NetIdentifier(id->take_node()))),
                                           ConstantSelect({}, ConstantBitSelect({}), {}))));
}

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
