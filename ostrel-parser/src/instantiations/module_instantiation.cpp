// Module instantiation: the parameter value assignment that instances, class types and virtual
// interface types carry.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

PResult<Paren<Opt<ListOfParameterAssignments>>> parameter_values(Span s) {
  return paren(s, [](Span s) { return optional(s, &list_of_parameter_assignments); });
}

PResult<Paren<Opt<ParamExpression>>> parameter_value(Span s) {
  return paren(s, [](Span s) { return optional(s, &param_expression); });
}

}  // namespace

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
