// The ports of a user-defined primitive: the port lists of its two headers and its port declarations.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// udp_port_list ::= output_port_identifier , input_port_identifier { , input_port_identifier }
OSTREL_RULE(UdpPortList, udp_port_list, kFirstIdentifier) {
  OSTREL_TRY(output, identifier_as<OutputPortIdentifier>(s));
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(inputs, list(s, ",", &identifier_as<InputPortIdentifier>));
  return ok(s, UdpPortList(std::move(output), std::move(comma), std::move(inputs)));
}

// udp_declaration_port_list ::= udp_output_declaration , udp_input_declaration { , udp_input_declaration }
// An input declaration's names stop before a "," that "input" follows, which then separates the next
// declaration.
OSTREL_RULE(UdpDeclarationPortList, udp_declaration_port_list, FirstSet("(o")) {
  OSTREL_TRY(output, udp_output_declaration(s));
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(inputs, list(s, ",", &udp_input_declaration));
  return ok(s, UdpDeclarationPortList(std::move(output), std::move(comma), std::move(inputs)));
}

// udp_port_declaration ::= udp_output_declaration ; | udp_input_declaration ; | udp_reg_declaration ;
OSTREL_RULE(UdpPortDeclaration, udp_port_declaration, FirstSet("(oir")) {
  using U = UdpPortDeclaration;
  Choice<U> c(s);
  if (c.alt<U::Output>([](Span s) { return sequence(s, &udp_output_declaration, sym(";")); }))
    return c.done();
  if (c.alt<U::Input>([](Span s) { return sequence(s, &udp_input_declaration, sym(";")); })) return c.done();
  if (c.alt<U::Reg>([](Span s) { return sequence(s, &udp_reg_declaration, sym(";")); })) return c.done();
  return c.fail();
}

// udp_output_declaration ::= { attribute_instance } output port_identifier
//                          | { attribute_instance } output reg port_identifier [ = constant_expression ]
// The plain form comes first; "reg" is no name, so it fails there and the reg form reads the rest.
OSTREL_RULE(UdpOutputDeclaration, udp_output_declaration, FirstSet("(o")) {
  Choice<UdpOutputDeclaration> c(s);
  if (c.alt_union(&udp_output_declaration_nonreg)) return c.done();
  if (c.alt_union(&udp_output_declaration_reg)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(UdpOutputDeclaration, UdpOutputDeclarationNonreg, udp_output_declaration_nonreg,
                 FirstSet("(o")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  return ok(s, UdpOutputDeclarationNonreg(std::move(attrs), std::move(output), std::move(id)));
}

OSTREL_CASE_RULE(UdpOutputDeclaration, UdpOutputDeclarationReg, udp_output_declaration_reg, FirstSet("(o")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_TRY(reg, keyword(s, "reg"));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s, UdpOutputDeclarationReg(std::move(attrs), std::move(output), std::move(reg), std::move(id),
                                       std::move(value)));
}

// udp_input_declaration ::= { attribute_instance } input list_of_udp_port_identifiers
OSTREL_RULE(UdpInputDeclaration, udp_input_declaration, FirstSet("(i")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(input, keyword(s, "input"));
  OSTREL_TRY(ids, list_of_udp_port_identifiers(s));
  return ok(s, UdpInputDeclaration(std::move(attrs), std::move(input), std::move(ids)));
}

// udp_reg_declaration ::= { attribute_instance } reg variable_identifier
OSTREL_RULE(UdpRegDeclaration, udp_reg_declaration, FirstSet("(r")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(reg, keyword(s, "reg"));
  OSTREL_TRY(id, variable_identifier(s));
  return ok(s, UdpRegDeclaration(std::move(attrs), std::move(reg), std::move(id)));
}

}  // namespace ostrel::parser
