// Declaration lists: names and declaration assignments separated by ",".
//
// Every list needs its first item and ends, without failing, before a "," that no item follows; the
// text after its last item is the caller's.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// item { , item }, as the list record L.
template <class L, class F>
PResult<L> declaration_list(Span s, F item) {
  OSTREL_TRY(items, list(s, ",", item));
  return ok(s, L(std::move(items)));
}

// A name as Name, then its dimensions read by `dim`.
template <class Name, class Dim>
PResult<Tuple<Name, Vec<Dim>>> with_dimensions(Span s, PResult<Dim> (*dim)(const Span&)) {
  OSTREL_TRY(id, identifier_as<Name>(s));
  OSTREL_MANY(dims, dim);
  return ok(s, Tuple<Name, Vec<Dim>>{std::move(id), std::move(dims)});
}

PResult<Tuple<InterfaceIdentifier, Vec<UnpackedDimension>>> interface_name_and_dimensions(Span s) {
  return with_dimensions<InterfaceIdentifier, UnpackedDimension>(s, &unpacked_dimension);
}

PResult<Tuple<PortIdentifier, Vec<UnpackedDimension>>> port_item(Span s) {
  return with_dimensions<PortIdentifier, UnpackedDimension>(s, &unpacked_dimension);
}

PResult<Tuple<VariableIdentifier, Vec<VariableDimension>>> variable_item(Span s) {
  OSTREL_TRY(id, variable_identifier(s));
  OSTREL_MANY(dims, &variable_dimension);
  return ok(s, Tuple<VariableIdentifier, Vec<VariableDimension>>{std::move(id), std::move(dims)});
}

using VariablePort = Tuple<PortIdentifier, Vec<VariableDimension>, Opt<Tuple<Symbol, ConstantExpression>>>;

// port_identifier { variable_dimension } [ = constant_expression ]: an "=" that no value follows is left
// unread.
PResult<VariablePort> variable_port_item(Span s) {
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s, VariablePort{std::move(id), std::move(dims), std::move(value)});
}

// What may follow a type assignment: ",", ")" or ";", looked at and left.
PResult<Symbol> type_assignment_end(Span s) { return first_symbol(s, ",", ")", ";"); }

// The parameters or the "::" of a class scope.
PResult<Symbol> scope_or_parameters(Span s) { return first_symbol(s, "::", "#"); }

// A parameter assignment, refused where what follows it goes on with a type (the declared name, the
// parameters or "::" of a class scope): in "#(a, t b)" and "#(int a, p::t #(1) b)" the list ends after
// "a", and "t" is the type of the next declaration.
PResult<ParamAssignment> listed_param_assignment(Span s) {
  return not_followed_by(not_followed_by(&param_assignment, &identifier), &scope_or_parameters)(s);
}

}  // namespace

// list_of_defparam_assignments ::= defparam_assignment { , defparam_assignment }
OSTREL_RULE(ListOfDefparamAssignments, list_of_defparam_assignments, kFirstHierarchical) {
  return declaration_list<ListOfDefparamAssignments>(s, &defparam_assignment);
}

// list_of_genvar_identifiers ::= genvar_identifier { , genvar_identifier }
OSTREL_RULE(ListOfGenvarIdentifiers, list_of_genvar_identifiers, kFirstIdentifier) {
  return declaration_list<ListOfGenvarIdentifiers>(s, &identifier_as<GenvarIdentifier>);
}

// list_of_interface_identifiers ::= interface_identifier { unpacked_dimension }
//   { , interface_identifier { unpacked_dimension } }
OSTREL_RULE(ListOfInterfaceIdentifiers, list_of_interface_identifiers, kFirstIdentifier) {
  return declaration_list<ListOfInterfaceIdentifiers>(s, &interface_name_and_dimensions);
}

// list_of_net_decl_assignments ::= net_decl_assignment { , net_decl_assignment }
namespace {

PResult<ListOfNetDeclAssignments> net_decl_assignments_generic(Span s) {
  return declaration_list<ListOfNetDeclAssignments>(s, &net_decl_assignment);
}

// Simple names separated by ",", none followed by "[" or "=": each assignment is its name alone, and the
// list ends before any other text, its dimensions, value and "," refused there. Escaped names, a ","
// without a simple name after it, dimensions and values go to the generic body.
PResult<ListOfNetDeclAssignments> net_decl_assignments_fast(Span s) {
  PResult<Identifier> first = simple_identifier_token(s);
  if (!first.ok()) return net_decl_assignments_generic(s);
  Span cur = first.rest();
  Vec<Tuple<Symbol, NetDeclAssignment>> rest;
  for (;;) {
    if (cur.rest.starts_with('[') || cur.rest.starts_with('=')) return net_decl_assignments_generic(s);
    if (!cur.rest.starts_with(',')) break;
    PResult<Symbol> comma = symbol(cur, ",");
    if (!comma.ok()) return net_decl_assignments_generic(s);
    PResult<Identifier> name = simple_identifier_token(comma.rest());
    if (!name.ok()) return net_decl_assignments_generic(s);
    cur = name.rest();
    rest.push_back(Tuple<Symbol, NetDeclAssignment>{
        comma.take_node(), NetDeclAssignment(NetIdentifier(name.take_node()), {}, {})});
  }
  note_refusal(cur, TriedItem::symbol(","));
  return PResult<ListOfNetDeclAssignments>(
      cur, ListOfNetDeclAssignments(List<Symbol, NetDeclAssignment>{
               NetDeclAssignment(NetIdentifier(first.take_node()), {}, {}), std::move(rest)}));
}

}  // namespace

OSTREL_RULE(ListOfNetDeclAssignments, list_of_net_decl_assignments, kFirstIdentifier) {
  return with_fast_path<ListOfNetDeclAssignments>("list_of_net_decl_assignments", s,
                                                  &net_decl_assignments_fast, &net_decl_assignments_generic);
}

// list_of_param_assignments ::= param_assignment { , param_assignment }
OSTREL_RULE(ListOfParamAssignments, list_of_param_assignments, kFirstIdentifier) {
  return declaration_list<ListOfParamAssignments>(s, &listed_param_assignment);
}

// list_of_port_identifiers ::= port_identifier { unpacked_dimension }
//   { , port_identifier { unpacked_dimension } }
OSTREL_RULE(ListOfPortIdentifiers, list_of_port_identifiers, kFirstIdentifier) {
  return declaration_list<ListOfPortIdentifiers>(s, &port_item);
}

// list_of_udp_port_identifiers ::= port_identifier { , port_identifier }
OSTREL_RULE(ListOfUdpPortIdentifiers, list_of_udp_port_identifiers, kFirstIdentifier) {
  return declaration_list<ListOfUdpPortIdentifiers>(s, &identifier_as<PortIdentifier>);
}

// list_of_specparam_assignments ::= specparam_assignment { , specparam_assignment }
OSTREL_RULE(ListOfSpecparamAssignments, list_of_specparam_assignments, kFirstIdentifier) {
  return declaration_list<ListOfSpecparamAssignments>(s, &specparam_assignment);
}

// list_of_type_assignments ::= type_assignment { , type_assignment }
// An item is kept only where ",", ")" or ";" follows it, so that in "T = bit, my_t W = 8" the list ends
// after "T = bit": "my_t" is the type of the next declaration, not a type assignment.
OSTREL_RULE(ListOfTypeAssignments, list_of_type_assignments, kFirstIdentifier) {
  return declaration_list<ListOfTypeAssignments>(s, followed_by(&type_assignment, &type_assignment_end));
}

// list_of_variable_decl_assignments ::= variable_decl_assignment { , variable_decl_assignment }
OSTREL_RULE(ListOfVariableDeclAssignments, list_of_variable_decl_assignments, kFirstIdentifier) {
  return declaration_list<ListOfVariableDeclAssignments>(s, &variable_decl_assignment);
}

// list_of_variable_identifiers ::= variable_identifier { variable_dimension }
//   { , variable_identifier { variable_dimension } }
OSTREL_RULE(ListOfVariableIdentifiers, list_of_variable_identifiers, kFirstIdentifier) {
  return declaration_list<ListOfVariableIdentifiers>(s, &variable_item);
}

// list_of_variable_port_identifiers ::= port_identifier { variable_dimension } [ = constant_expression ]
//   { , port_identifier { variable_dimension } [ = constant_expression ] }
OSTREL_RULE(ListOfVariablePortIdentifiers, list_of_variable_port_identifiers, kFirstIdentifier) {
  return declaration_list<ListOfVariablePortIdentifiers>(s, &variable_port_item);
}

}  // namespace ostrel::parser
