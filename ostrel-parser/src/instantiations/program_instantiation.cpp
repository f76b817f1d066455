// Program instantiation: the module instance's shape under the program's own node.
#include "framework/parser.hpp"
#include "instantiations/instance_form.hpp"

namespace ostrel::parser {

// program_instantiation ::= program_identifier [ parameter_value_assignment ] hierarchical_instance
//   { , hierarchical_instance } ;
OSTREL_RULE(ProgramInstantiation, program_instantiation, kFirstIdentifier) {
  return instance_form<ProgramInstantiation, ProgramIdentifier>(s);
}

}  // namespace ostrel::parser
