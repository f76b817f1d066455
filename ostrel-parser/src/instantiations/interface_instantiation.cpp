// Interface instantiation: the module instance's shape under the interface's own node.
#include "framework/parser.hpp"
#include "instantiations/instance_form.hpp"

namespace ostrel::parser {

// interface_instantiation ::= interface_identifier [ parameter_value_assignment ] hierarchical_instance
//   { , hierarchical_instance } ;
OSTREL_RULE(InterfaceInstantiation, interface_instantiation, kFirstIdentifier) {
  return instance_form<InterfaceInstantiation, InterfaceIdentifier>(s);
}

}  // namespace ostrel::parser
