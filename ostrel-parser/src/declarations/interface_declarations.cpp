// Modport declarations: named views of an interface, each a list of port groups in parentheses.
//
// A group's list of ports ends before a "," that no port of its own kind follows (a direction, "import",
// "export", "clocking" or an attribute instance); that "," then starts the next group.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// modport_declaration ::= modport modport_item { , modport_item } ;
OSTREL_RULE(ModportDeclaration, modport_declaration, FirstSet("m")) {
  OSTREL_TRY(kw_modport, keyword(s, "modport"));
  OSTREL_TRY(items, list(s, ",", &modport_item));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ModportDeclaration(std::move(kw_modport), std::move(items), std::move(semi)));
}

// modport_item ::= modport_identifier ( modport_ports_declaration { , modport_ports_declaration } )
OSTREL_RULE(ModportItem, modport_item, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<ModportIdentifier>(s));
  OSTREL_TRY(ports, paren(s, comma_list(&modport_ports_declaration)));
  return ok(s, ModportItem(std::move(id), std::move(ports)));
}

// modport_ports_declaration ::= { attribute_instance } modport_simple_ports_declaration
//   | { attribute_instance } modport_tf_ports_declaration
//   | { attribute_instance } modport_clocking_declaration
// The forms start, after their attributes, with different words; the attributes of a failed form come
// from the memo table for the next.
OSTREL_RULE(ModportPortsDeclaraton, modport_ports_declaration, FirstSet("(ceior")) {
  Choice<ModportPortsDeclaraton> c(s);
  if (c.alt_union(&modport_ports_declaration_simple)) return c.done();
  if (c.alt_union(&modport_ports_declaration_tf)) return c.done();
  if (c.alt_union(&modport_ports_declaration_clocking)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ModportPortsDeclaraton, ModportPortsDeclaratonSimple, modport_ports_declaration_simple,
                 FirstSet("(ior")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(ports, modport_simple_ports_declaration(s));
  return ok(s, ModportPortsDeclaratonSimple(std::move(attrs), std::move(ports)));
}

OSTREL_CASE_RULE(ModportPortsDeclaraton, ModportPortsDeclaratonTf, modport_ports_declaration_tf,
                 FirstSet("(ei")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(ports, modport_tf_ports_declaration(s));
  return ok(s, ModportPortsDeclaratonTf(std::move(attrs), std::move(ports)));
}

OSTREL_CASE_RULE(ModportPortsDeclaraton, ModportPortsDeclaratonClocking, modport_ports_declaration_clocking,
                 FirstSet("(c")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(clocking, modport_clocking_declaration(s));
  return ok(s, ModportPortsDeclaratonClocking(std::move(attrs), std::move(clocking)));
}

// modport_clocking_declaration ::= clocking clocking_identifier
OSTREL_RULE(ModportClockingDeclaration, modport_clocking_declaration, FirstSet("c")) {
  OSTREL_TRY(kw_clocking, keyword(s, "clocking"));
  OSTREL_TRY(id, identifier_as<ClockingIdentifier>(s));
  return ok(s, ModportClockingDeclaration(std::move(kw_clocking), std::move(id)));
}

// modport_simple_ports_declaration ::= port_direction modport_simple_port { , modport_simple_port }
// A reserved word is no port, so a "," before the next group's word ends the list; where "import" is a
// name (IEEE 1364-2005 and older) it is a port of the list.
OSTREL_RULE(ModportSimplePortsDeclaration, modport_simple_ports_declaration, FirstSet("ior")) {
  OSTREL_TRY(direction, port_direction(s));
  OSTREL_TRY(ports, list(s, ",", &modport_simple_port));
  return ok(s, ModportSimplePortsDeclaration(std::move(direction), std::move(ports)));
}

// modport_simple_port ::= port_identifier | . port_identifier ( [ expression ] )
// The named form is tried first, though declared second; nothing is looked at after a plain name.
OSTREL_RULE(ModportSimplePort, modport_simple_port, kFirstIdentifier | FirstSet(".")) {
  Choice<ModportSimplePort> c(s);
  if (c.alt_union(&modport_simple_port_named)) return c.done();
  if (c.alt_union(&modport_simple_port_ordered)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ModportSimplePort, ModportSimplePortNamed, modport_simple_port_named, FirstSet(".")) {
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_TRY(expr, in_paren_optional(&expression)(s));
  return ok(s, ModportSimplePortNamed(std::move(dot), std::move(id), std::move(expr)));
}

OSTREL_CASE_RULE(ModportSimplePort, ModportSimplePortOrdered, modport_simple_port_ordered, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  return ok(s, ModportSimplePortOrdered(std::move(id)));
}

// modport_tf_ports_declaration ::= import_export modport_tf_port { , modport_tf_port }
OSTREL_RULE(ModportTfPortsDeclaration, modport_tf_ports_declaration, FirstSet("ei")) {
  OSTREL_TRY(direction, import_export(s));
  OSTREL_TRY(ports, list(s, ",", &modport_tf_port));
  return ok(s, ModportTfPortsDeclaration(std::move(direction), std::move(ports)));
}

// import_export ::= import | export
OSTREL_RULE(ImportExport, import_export, FirstSet("ei")) {
  return one_of_keywords<ImportExport>(s, "import", "export");
}

// modport_tf_port ::= method_prototype | tf_identifier
// A prototype starts with "task" or "function", which no name is, so the order only decides which
// failure is reported.
OSTREL_RULE(ModportTfPort, modport_tf_port, kFirstIdentifier) {
  using U = ModportTfPort;
  Choice<U> c(s);
  if (c.alt<U::MethodPrototype>(&method_prototype)) return c.done();
  if (c.alt<U::TfIdentifier>(&identifier_as<TfIdentifier>)) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
