// The port declarations of non-ANSI bodies: inout, input, output, ref and interface ports. None takes
// the ";" after it; the item that holds it does.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// . modport_identifier: without a name after it the "." stays unread.
PResult<Tuple<Symbol, ModportIdentifier>> modport_part(Span s) {
  return sequence(s, sym("."), &identifier_as<ModportIdentifier>);
}

// word port_type ports, as the record R.
template <class R, class T, class L>
PResult<R> direction_form(Span s, const char* word, T port_type, L ports) {
  OSTREL_TRY(kw_direction, keyword(s, word));
  OSTREL_TRY(type, port_type(s));
  OSTREL_TRY(names, ports(s));
  return ok(s, R(std::move(kw_direction), std::move(type), std::move(names)));
}

// The "[" of a dimension or the "=" of a value after the names of a port declaration.
PResult<Symbol> dimension_or_value(Span s) { return first_symbol(s, "[", "="); }

}  // namespace

// inout_declaration ::= inout net_port_type list_of_port_identifiers
OSTREL_RULE(InoutDeclaration, inout_declaration, FirstSet("i")) {
  return direction_form<InoutDeclaration>(s, "inout", &net_port_type, &list_of_port_identifiers);
}

// input_declaration ::= input net_port_type list_of_port_identifiers
//   | input variable_port_type list_of_variable_identifiers
// The net form takes every type that the variable form takes but "var ..."; it is refused where a "["
// follows its names (input int q [$]), a dimension that only the variable form takes.
OSTREL_RULE(InputDeclaration, input_declaration, FirstSet("i")) {
  Choice<InputDeclaration> c(s);
  if (c.alt_union(not_followed_by(&input_declaration_net, sym("[")))) return c.done();
  if (c.alt_union(&input_declaration_variable)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(InputDeclaration, InputDeclarationNet, input_declaration_net, FirstSet("i")) {
  return direction_form<InputDeclarationNet>(s, "input", &net_port_type, &list_of_port_identifiers);
}

OSTREL_CASE_RULE(InputDeclaration, InputDeclarationVariable, input_declaration_variable, FirstSet("i")) {
  return direction_form<InputDeclarationVariable>(s, "input", &variable_port_type,
                                                  &list_of_variable_identifiers);
}

// output_declaration ::= output net_port_type list_of_port_identifiers
//   | output variable_port_type list_of_variable_port_identifiers
// As for inputs, the net form is refused where a "[" follows its names; so it is where an "=" does: an
// initial value is the variable form's (output reg [3:0] x = 1).
OSTREL_RULE(OutputDeclaration, output_declaration, FirstSet("o")) {
  Choice<OutputDeclaration> c(s);
  if (c.alt_union(not_followed_by(&output_declaration_net, &dimension_or_value))) return c.done();
  if (c.alt_union(&output_declaration_variable)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(OutputDeclaration, OutputDeclarationNet, output_declaration_net, FirstSet("o")) {
  return direction_form<OutputDeclarationNet>(s, "output", &net_port_type, &list_of_port_identifiers);
}

OSTREL_CASE_RULE(OutputDeclaration, OutputDeclarationVariable, output_declaration_variable, FirstSet("o")) {
  return direction_form<OutputDeclarationVariable>(s, "output", &variable_port_type,
                                                   &list_of_variable_port_identifiers);
}

// interface_port_declaration ::= interface_identifier list_of_interface_identifiers
//   | interface_identifier . modport_identifier list_of_interface_identifiers
// One form with the modport optional; once the modport has matched it is not given up.
OSTREL_RULE(InterfacePortDeclaration, interface_port_declaration, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<InterfaceIdentifier>(s));
  OSTREL_OPT(modport, &modport_part);
  OSTREL_TRY(ports, list_of_interface_identifiers(s));
  return ok(s, InterfacePortDeclaration(std::move(id), std::move(modport), std::move(ports)));
}

// ref_declaration ::= ref variable_port_type list_of_variable_identifiers
OSTREL_RULE(RefDeclaration, ref_declaration, FirstSet("r")) {
  return direction_form<RefDeclaration>(s, "ref", &variable_port_type, &list_of_variable_identifiers);
}

}  // namespace ostrel::parser
