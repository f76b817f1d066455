// Module instantiation: the instances and their port connections, and the parameter value assignment
// that instances, class types and virtual interface types carry.
#include "framework/fast_path.hpp"
#include "framework/keywords.hpp"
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
namespace {

PResult<ModuleInstantiation> module_instantiation_generic(Span s) {
  return instance_form<ModuleInstantiation, ModuleIdentifier>(s);
}

// How a fast path fails: with the generic body's failure (Exact), or, for a caller that only asks
// whether the form failed recoverably and drops the failure, with a bare refusal where the tokens read
// show that the generic body fails (Bare).
enum class FailAs : bool { Exact, Bare };

template <FailAs kFail = FailAs::Exact>
PResult<HierarchicalInstance> hierarchical_instance_fast(Span s);

// An instance as its rule reads it: where the rule takes its fast path, that path in place, without the
// rule's call (it keeps no memo entry).
template <FailAs kFail = FailAs::Exact>
PResult<HierarchicalInstance> instance_in_place(Span s) {
  if (!kFirstSimpleIdentifier.admits(s)) return hierarchical_instance(s);
  return hierarchical_instance_fast<kFail>(s);
}

// A simple module name without parameter values ("#" absent), instances that hierarchical_instance
// reads, each after a ",", and ";": the tokens the generic body reads, without the memo entries of the
// name; the list of instances refuses the "," where the ";" stands. Where an instance fails after a ","
// (the list then leaves the ","), or another text stands, the generic body reads it. Where the first
// instance fails, the generic body, which reads the same name and no parameter values, fails too: Bare
// then gives a refusal.
template <FailAs kFail = FailAs::Exact>
PResult<ModuleInstantiation> module_instantiation_fast(Span s) {
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok() || id.rest().rest.starts_with('#')) return module_instantiation_generic(s);
  PResult<HierarchicalInstance> first = instance_in_place<kFail>(id.rest());
  if (!first.ok()) {
    if (!first.recoverable()) return first.take_failure();
    return kFail == FailAs::Bare ? fail(s, EntryKind::Refused) : module_instantiation_generic(s);
  }
  Span rest = first.rest();
  Vec<Tuple<Symbol, HierarchicalInstance>> more;
  while (rest.rest.starts_with(',')) {
    PResult<Symbol> comma = symbol(rest, ",");
    if (!comma.ok()) return module_instantiation_generic(s);
    PResult<HierarchicalInstance> next = instance_in_place(comma.rest());
    if (!next.ok()) return next.recoverable() ? module_instantiation_generic(s) : next.take_failure();
    rest = next.rest();
    more.push_back(Tuple<Symbol, HierarchicalInstance>{comma.take_node(), next.take_node()});
  }
  if (!rest.rest.starts_with(';')) return module_instantiation_generic(s);
  PResult<Symbol> semi = symbol(rest, ";");
  if (!semi.ok()) return module_instantiation_generic(s);
  note_refusal(rest, TriedItem::symbol(","));
  return ok(semi.rest(),
            ModuleInstantiation(ModuleIdentifier(id.take_node()), {},
                                List<Symbol, HierarchicalInstance>{first.take_node(), std::move(more)},
                                semi.take_node()));
}

// Whether the fast path can apply at text: a word that is no reserved word (the generic module item meets
// "endmodule" or "specify" here, where the generic body fails) and no "#" of parameter values after it.
bool plain_instance_lead(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && is_identifier_char(static_cast<unsigned char>(text[n]))) ++n;
  if (is_keyword(text.substr(0, n))) return false;
  while (n < text.size() && is_blank(text[n])) ++n;
  return n == text.size() || text[n] != '#';
}

}  // namespace

OSTREL_RULE(ModuleInstantiation, module_instantiation, kFirstIdentifier) {
  if (!kFirstSimpleIdentifier.admits(s) || !plain_instance_lead(s.rest)) {
    return module_instantiation_generic(s);
  }
  return with_fast_path<ModuleInstantiation>("module_instantiation", s, &module_instantiation_fast<>,
                                             &module_instantiation_generic);
}

PResult<ModuleInstantiation> module_instantiation_in_place(Span s) {
  if (!plain_instance_lead(s.rest)) return module_instantiation_generic(s);
  return module_instantiation_fast<FailAs::Bare>(s);
}

// hierarchical_instance ::= name_of_instance ( [ list_of_port_connections ] )
namespace {

PResult<ListOfPortConnections> list_of_port_connections_fast(Span s);

// The connections of an instance as their rule reads them: a named list in place, without the rule's
// call (it keeps no memo entry).
PResult<ListOfPortConnections> connections_in_place(Span s) {
  if (!s.rest.starts_with('.') || s.rest.starts_with(".*")) return list_of_port_connections(s);
  return list_of_port_connections_fast(s);
}

PResult<HierarchicalInstance> hierarchical_instance_generic(Span s) {
  OSTREL_TRY(name, name_of_instance(s));
  OSTREL_TRY(ports, paren(s, [](Span s) { return optional(s, &list_of_port_connections); }));
  return ok(s, HierarchicalInstance(std::move(name), std::move(ports)));
}

// A simple name that no dimension follows ("(" after it), then "(", the connections that
// list_of_port_connections reads (none where it fails) and ")": the tokens the generic body reads,
// without the memo entries of the name and of the instance's name. Elsewhere the generic body, but for
// Bare where neither "(" nor "[" follows the name ("my_t x;"), where the generic body fails.
template <FailAs kFail>
PResult<HierarchicalInstance> hierarchical_instance_fast(Span s) {
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) return hierarchical_instance_generic(s);
  if (!id.rest().rest.starts_with('(')) {
    if (kFail == FailAs::Bare && !id.rest().rest.starts_with('[')) return fail(s, EntryKind::Refused);
    return hierarchical_instance_generic(s);
  }
  PResult<Symbol> open = symbol(id.rest(), "(");
  if (!open.ok()) return hierarchical_instance_generic(s);
  PResult<ListOfPortConnections> ports = connections_in_place(open.rest());
  if (!ports.ok() && !ports.recoverable()) return ports.take_failure();
  const Span end = ports.ok() ? ports.rest() : open.rest();
  if (!end.rest.starts_with(')')) return hierarchical_instance_generic(s);
  PResult<Symbol> close = symbol(end, ")");
  if (!close.ok()) return hierarchical_instance_generic(s);
  Opt<ListOfPortConnections> list;
  if (ports.ok()) list.emplace(ports.take_node());
  return ok(close.rest(), HierarchicalInstance(NameOfInstance(InstanceIdentifier(id.take_node()), {}),
                                               Paren<Opt<ListOfPortConnections>>{
                                                   open.take_node(), std::move(list), close.take_node()}));
}

}  // namespace

OSTREL_RULE(HierarchicalInstance, hierarchical_instance, kFirstIdentifier) {
  if (!kFirstSimpleIdentifier.admits(s)) return hierarchical_instance_generic(s);
  return with_fast_path<HierarchicalInstance>("hierarchical_instance", s, &hierarchical_instance_fast<>,
                                              &hierarchical_instance_generic);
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
namespace {

PResult<ListOfPortConnections> list_of_port_connections_generic(Span s) {
  Choice<ListOfPortConnections> c(s);
  if (c.alt_union(&list_of_port_connections_named)) return c.done();
  if (c.alt_union(&list_of_port_connections_ordered)) return c.done();
  return c.fail();
}

PResult<NamedPortConnection> named_port_connection_fast(Span s);

// A named connection as its rule reads it: where the rule takes its fast path, that path in place,
// without the rule's call (it keeps no memo entry).
PResult<NamedPortConnection> named_connection_in_place(Span s) {
  if (!s.rest.starts_with('.') || s.rest.starts_with(".*")) return named_port_connection(s);
  return named_port_connection_fast(s);
}

// A list that begins with "." and a name: the named list, the first form, as its rule reads it, each
// connection read in place. Where its first connection fails, the generic body tries both forms.
PResult<ListOfPortConnections> list_of_port_connections_fast(Span s) {
  using U = ListOfPortConnections;
  PResult<List<Symbol, NamedPortConnection>> items =
      list(s, ",", recovery_element(&named_connection_in_place));
  if (!items.ok()) return items.recoverable() ? list_of_port_connections_generic(s) : items.take_failure();
  return ok(items.rest(), U(U::ListOfPortConnectionsNamed{}, ListOfPortConnectionsNamed(items.take_node())));
}

// A list that begins with neither "." nor the "(" of an attribute: the named list, refused by its first
// byte, notes its refusal at s, and the ordered list is the result where it matches. Where it fails the
// generic body gives the failure of both.
PResult<ListOfPortConnections> ordered_list_fast(Span s) {
  (void)list_of_port_connections_named(s);
  PResult<ListOfPortConnections> ordered = list_of_port_connections_ordered(s);
  if (ordered.ok() || !ordered.recoverable()) return ordered;
  return list_of_port_connections_generic(s);
}

}  // namespace

OSTREL_RULE(ListOfPortConnections, list_of_port_connections) {
  if (s.rest.starts_with('.')) {
    if (s.rest.starts_with(".*")) return list_of_port_connections_generic(s);
    return with_fast_path<ListOfPortConnections>(
        "list_of_port_connections", s, &list_of_port_connections_fast, &list_of_port_connections_generic);
  }
  if (s.rest.starts_with('(')) return list_of_port_connections_generic(s);
  return with_fast_path<ListOfPortConnections>("list_of_port_connections_ordered", s, &ordered_list_fast,
                                               &list_of_port_connections_generic);
}

OSTREL_CASE_RULE(ListOfPortConnections, ListOfPortConnectionsNamed, list_of_port_connections_named,
                 FirstSet("(.")) {
  OSTREL_TRY(items, list(s, ",", recovery_element(&named_port_connection)));
  return ok(s, ListOfPortConnectionsNamed(std::move(items)));
}

OSTREL_GUARDED_CASE_RULE(ListOfPortConnections, ListOfPortConnectionsOrdered,
                         list_of_port_connections_ordered) {
  OSTREL_TRY(items, list(s, ",", recovery_element(&ordered_port_connection)));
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
namespace {

PResult<NamedPortConnection> named_port_connection_generic(Span s) {
  Choice<NamedPortConnection> c(s);
  if (c.alt_union(&named_port_connection_identifier)) return c.done();
  if (c.alt_union(&named_port_connection_asterisk)) return c.done();
  return c.fail();
}

// "." and a simple name, then "(", what expression reads there (nothing where it fails) and ")": the
// first form whole, as its rule reads it, without the memo entries of the name. No attribute starts at
// ".", and the first form wins the choice. A value without its ")" stays unread in that form, and other
// names are read by the generic body.
PResult<NamedPortConnection> named_port_connection_fast(Span s) {
  using U = NamedPortConnection;
  PResult<Symbol> dot = symbol(s, ".");
  if (!dot.ok()) return named_port_connection_generic(s);
  PResult<Identifier> id = simple_identifier_token(dot.rest());
  if (!id.ok() || !id.rest().rest.starts_with('(')) return named_port_connection_generic(s);
  PResult<Symbol> open = symbol(id.rest(), "(");
  if (!open.ok()) return named_port_connection_generic(s);
  PResult<Expression> value = expression(open.rest());
  if (!value.ok() && !value.recoverable()) return value.take_failure();
  const Span inner_end = value.ok() ? value.rest() : open.rest();
  if (!inner_end.rest.starts_with(')')) return named_port_connection_generic(s);
  PResult<Symbol> close = symbol(inner_end, ")");
  if (!close.ok()) return named_port_connection_generic(s);
  Opt<Expression> inner;
  if (value.ok()) inner.emplace(value.take_node());
  return ok(close.rest(),
            U(U::NamedPortConnectionIdentifier{},
              NamedPortConnectionIdentifier(
                  {}, dot.take_node(), PortIdentifier(id.take_node()),
                  Paren<Opt<Expression>>{open.take_node(), std::move(inner), close.take_node()})));
}

}  // namespace

OSTREL_RULE(NamedPortConnection, named_port_connection, FirstSet("(.")) {
  if (!s.rest.starts_with('.') || s.rest.starts_with(".*")) return named_port_connection_generic(s);
  return with_fast_path<NamedPortConnection>("named_port_connection", s, &named_port_connection_fast,
                                             &named_port_connection_generic);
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
