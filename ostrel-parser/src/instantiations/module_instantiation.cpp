// Module instantiation: the instances and their port connections, and the parameter value assignment
// that instances, class types and virtual interface types carry.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "instantiations/instance_form.hpp"

namespace ostrel::parser {

namespace {

PResult<Paren<Opt<ListOfParameterAssignments>>> parameter_values(Span s) {
  return paren(s, [](Span s) { return optional(s, &list_of_parameter_assignments); });
}

PResult<Paren<Opt<ParamExpression>>> parameter_value(Span s) {
  return paren(s, [](Span s) { return optional(s, &param_expression); });
}

PResult<Opt<Expression>> optional_expression(Span s) { return optional(s, &expression); }

}  // namespace

// module_instantiation ::= module_identifier [ parameter_value_assignment ] hierarchical_instance
//   { , hierarchical_instance } ;
// Any name is a module name here; a reserved word is none, which leaves gate instances to the caller.
OSTREL_RULE(ModuleInstantiation, module_instantiation, kFirstIdentifier) {
  return instance_form<ModuleInstantiation, ModuleIdentifier>(s);
}

// hierarchical_instance ::= name_of_instance ( [ list_of_port_connections ] )
OSTREL_RULE(HierarchicalInstance, hierarchical_instance, kFirstIdentifier) {
  OSTREL_TRY(name, name_of_instance(s));
  OSTREL_TRY(ports, paren(s, [](Span s) { return optional(s, &list_of_port_connections); }));
  return ok(s, HierarchicalInstance(std::move(name), std::move(ports)));
}

// name_of_instance ::= instance_identifier { unpacked_dimension }
OSTREL_RULE(NameOfInstance, name_of_instance, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<InstanceIdentifier>(s));
  OSTREL_MANY(dims, &unpacked_dimension);
  return ok(s, NameOfInstance(std::move(id), std::move(dims)));
}

// list_of_port_connections ::= ordered_port_connection { , ordered_port_connection }
//   | named_port_connection { , named_port_connection }
// The named list first: an ordered connection may be empty, so the ordered list matches everywhere. A
// named list is never read again as ordered, so a list that mixes the two fails at the caller's ")".
OSTREL_RULE(ListOfPortConnections, list_of_port_connections) {
  Choice<ListOfPortConnections> c(s);
  if (c.alt_union(&list_of_port_connections_named)) return c.done();
  if (c.alt_union(&list_of_port_connections_ordered)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ListOfPortConnections, ListOfPortConnectionsNamed, list_of_port_connections_named,
                 FirstSet("(.")) {
  OSTREL_TRY(items, list(s, ",", &named_port_connection));
  return ok(s, ListOfPortConnectionsNamed(std::move(items)));
}

OSTREL_GUARDED_CASE_RULE(ListOfPortConnections, ListOfPortConnectionsOrdered,
                         list_of_port_connections_ordered) {
  OSTREL_TRY(items, list(s, ",", &ordered_port_connection));
  return ok(s, ListOfPortConnectionsOrdered(std::move(items)));
}

// ordered_port_connection ::= { attribute_instance } [ expression ]
// Matches the empty text: "()" holds one empty connection and "(a, , b)" three.
OSTREL_GUARDED_RULE(OrderedPortConnection, ordered_port_connection) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_OPT(value, &expression);
  return ok(s, OrderedPortConnection(std::move(attrs), std::move(value)));
}

// named_port_connection ::= { attribute_instance } . port_identifier [ ( [ expression ] ) ]
//   | { attribute_instance } .*
OSTREL_RULE(NamedPortConnection, named_port_connection, FirstSet("(.")) {
  Choice<NamedPortConnection> c(s);
  if (c.alt_union(&named_port_connection_identifier)) return c.done();
  if (c.alt_union(&named_port_connection_asterisk)) return c.done();
  return c.fail();
}

// The parenthesised value is all or nothing: without its ")" it stays unread after the port name.
OSTREL_CASE_RULE(NamedPortConnection, NamedPortConnectionIdentifier, named_port_connection_identifier,
                 FirstSet("(.")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_OPT(value, in_paren(&optional_expression));
  return ok(s,
            NamedPortConnectionIdentifier(std::move(attrs), std::move(dot), std::move(id), std::move(value)));
}

// ".*" is one token: ". *" is neither form.
OSTREL_CASE_RULE(NamedPortConnection, NamedPortConnectionAsterisk, named_port_connection_asterisk,
                 FirstSet("(.")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(star, symbol(s, ".*"));
  return ok(s, NamedPortConnectionAsterisk(std::move(attrs), std::move(star)));
}

// parameter_value_assignment ::= # ( [ list_of_parameter_assignments ] )
// A value is never empty: "#()" holds no list, and "#(1, , 2)" fails at its ")".
OSTREL_RULE(ParameterValueAssignment, parameter_value_assignment, FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(values, parameter_values(s));
  return ok(s, ParameterValueAssignment(std::move(hash), std::move(values)));
}

// list_of_parameter_assignments ::= ordered_parameter_assignment { , ordered_parameter_assignment }
//   | named_parameter_assignment { , named_parameter_assignment }
// The named list first; a list that mixes the two ends before the first assignment of the other kind.
OSTREL_RULE(ListOfParameterAssignments, list_of_parameter_assignments, kFirstExpression | FirstSet(".")) {
  Choice<ListOfParameterAssignments> c(s);
  if (c.alt_union(&list_of_parameter_assignments_named)) return c.done();
  if (c.alt_union(&list_of_parameter_assignments_ordered)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ListOfParameterAssignments, ListOfParameterAssignmentsNamed,
                 list_of_parameter_assignments_named, FirstSet(".")) {
  OSTREL_TRY(items, list(s, ",", &named_parameter_assignment));
  return ok(s, ListOfParameterAssignmentsNamed(std::move(items)));
}

OSTREL_GUARDED_CASE_RULE(ListOfParameterAssignments, ListOfParameterAssignmentsOrdered,
                         list_of_parameter_assignments_ordered, kFirstExpression) {
  OSTREL_TRY(items, list(s, ",", &ordered_parameter_assignment));
  return ok(s, ListOfParameterAssignmentsOrdered(std::move(items)));
}

// ordered_parameter_assignment ::= param_expression
OSTREL_RULE(OrderedParameterAssignment, ordered_parameter_assignment, kFirstExpression) {
  OSTREL_TRY(value, param_expression(s));
  return ok(s, OrderedParameterAssignment(std::move(value)));
}

// named_parameter_assignment ::= . parameter_identifier ( [ param_expression ] )
OSTREL_RULE(NamedParameterAssignment, named_parameter_assignment, FirstSet(".")) {
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(id, identifier_as<ParameterIdentifier>(s));
  OSTREL_TRY(value, parameter_value(s));
  return ok(s, NamedParameterAssignment(std::move(dot), std::move(id), std::move(value)));
}

}  // namespace ostrel::parser
