// The body that module, interface and program instantiation share: a unit name, optional parameter
// values, instances separated by "," and the ";".
#pragma once

#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// unit_identifier [ parameter_value_assignment ] hierarchical_instance { , hierarchical_instance } ;
template <class R, class Id>
PResult<R> instance_form(Span s) {
  OSTREL_TRY(id, identifier_as<Id>(s));
  OSTREL_OPT(params, &parameter_value_assignment);
  OSTREL_TRY(instances, list(s, ",", &hierarchical_instance));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, R(std::move(id), std::move(params), std::move(instances), std::move(semi)));
}

// module_instantiation at s as its rule reads it, without the rule's call (it keeps no memo entry), for
// a caller that has settled that a simple name begins the text.
PResult<ModuleInstantiation> module_instantiation_in_place(Span s);

}  // namespace ostrel::parser
