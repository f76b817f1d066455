// Checker instantiation: a checker instance and its connections, which are property actual arguments.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// Being optional inside the parentheses is what lets a named connection be written with nothing
// between "(" and ")".
PResult<Opt<PropertyActualArg>> optional_argument(Span s) { return optional(s, &property_actual_arg); }

}  // namespace

// checker_instantiation ::= ps_checker_identifier name_of_instance
//   ( [ list_of_checker_port_connections ] ) ;
OSTREL_RULE(CheckerInstantiation, checker_instantiation, kFirstHierarchical) {
  // Each step starts where the one before it stopped, so these steps must stay in the grammar's
  // order; the first that fails ends the rule.
  OSTREL_TRY(id, ps_checker_identifier(s));
  OSTREL_TRY(name, name_of_instance(s));
  // The ordered list can match no text, so for "()" the list is still read, as one connection
  // without a value.
  OSTREL_TRY(ports, paren(s, [](Span s) { return optional(s, &list_of_checker_port_connections); }));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, CheckerInstantiation(std::move(id), std::move(name), std::move(ports), std::move(semi)));
}

// list_of_checker_port_connections ::= ordered_checker_port_connection { , ordered_checker_port_connection }
//   | named_checker_port_connection { , named_checker_port_connection }
// The named list first, as for module instances: the ordered list matches everywhere.
OSTREL_RULE(ListOfCheckerPortConnections, list_of_checker_port_connections) {
  Choice<ListOfCheckerPortConnections> c(s);
  // The first form that matches wins. Were the ordered form tried first on ".a(x)", it would match
  // nothing before the "." and leave the closing ")" unfound.
  if (c.alt_union(&list_of_checker_port_connections_named)) return c.done();
  if (c.alt_union(&list_of_checker_port_connections_ordered)) return c.done();
  return c.fail();
}

// "(" is in the first set beside "." because an attribute instance, "(* ... *)", may come before
// the dot.
OSTREL_CASE_RULE(ListOfCheckerPortConnections, ListOfCheckerPortConnectionsNamed,
                 list_of_checker_port_connections_named, FirstSet("(.")) {
  OSTREL_TRY(items, list(s, ",", &named_checker_port_connection));
  return ok(s, ListOfCheckerPortConnectionsNamed(std::move(items)));
}

OSTREL_GUARDED_CASE_RULE(ListOfCheckerPortConnections, ListOfCheckerPortConnectionsOrdered,
                         list_of_checker_port_connections_ordered) {
  // An empty place between commas still makes an item, which keeps later arguments in position:
  // "a, , b" gives three connections, the second without a value.
  OSTREL_TRY(items, list(s, ",", &ordered_checker_port_connection));
  return ok(s, ListOfCheckerPortConnectionsOrdered(std::move(items)));
}

// ordered_checker_port_connection ::= { attribute_instance } [ property_actual_arg ]
OSTREL_GUARDED_RULE(OrderedCheckerPortConnection, ordered_checker_port_connection) {
  OSTREL_MANY(attrs, &attribute_instance);
  // With no attribute and no argument the rule succeeds without consuming anything, so a
  // repetition of it needs a separator to move forward.
  OSTREL_OPT(value, &property_actual_arg);
  return ok(s, OrderedCheckerPortConnection(std::move(attrs), std::move(value)));
}

// named_checker_port_connection ::= { attribute_instance } . formal_port_identifier
//   [ ( [ property_actual_arg ] ) ] | { attribute_instance } .*
OSTREL_RULE(NamedCheckerPortConnection, named_checker_port_connection, FirstSet("(.")) {
  Choice<NamedCheckerPortConnection> c(s);
  // For ".*" this form reads the "." and fails at the "*", where no identifier stands, and the
  // next form takes over.
  if (c.alt_union(&named_checker_port_connection_identifier)) return c.done();
  if (c.alt_union(&named_checker_port_connection_asterisk)) return c.done();
  return c.fail();
}

// The parenthesised argument is all or nothing: without its ")" it stays unread after the port name.
OSTREL_CASE_RULE(NamedCheckerPortConnection, NamedCheckerPortConnectionIdentifier,
                 named_checker_port_connection_identifier, FirstSet("(.")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(id, identifier_as<FormalPortIdentifier>(s));
  // Three results stay distinct: ".p" has no value, ".p()" has parentheses with no argument in
  // them, and ".p(x)" has both.
  OSTREL_OPT(value, in_paren(&optional_argument));
  return ok(s, NamedCheckerPortConnectionIdentifier(std::move(attrs), std::move(dot), std::move(id),
                                                    std::move(value)));
}

OSTREL_CASE_RULE(NamedCheckerPortConnection, NamedCheckerPortConnectionAsterisk,
                 named_checker_port_connection_asterisk, FirstSet("(.")) {
  // Both named forms start at the beginning of the connection, so this one has to accept the
  // attributes too.
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(star, symbol(s, ".*"));
  return ok(s, NamedCheckerPortConnectionAsterisk(std::move(attrs), std::move(star)));
}

}  // namespace ostrel::parser
