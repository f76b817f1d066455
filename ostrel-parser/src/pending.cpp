// Rules that later parts of the grammar build; each fails recoverably until then.
#include "framework/rule.hpp"
#include "rules.hpp"

namespace ostrel::parser {

OSTREL_PENDING_RULE(ConstraintBlock, constraint_block)
OSTREL_PENDING_RULE(IdentifierList, identifier_list)
OSTREL_PENDING_RULE(ClockingDrive, clocking_drive)
OSTREL_PENDING_RULE(CycleDelay, cycle_delay)
OSTREL_PENDING_RULE(RandsequenceStatement, randsequence_statement)
OSTREL_PENDING_RULE(RandomQualifier, random_qualifier)
OSTREL_PENDING_RULE(InterfaceClassDeclaration, interface_class_declaration)
OSTREL_PENDING_RULE(BindDirective, bind_directive)
OSTREL_PENDING_RULE(ProgramItem, program_item)
OSTREL_PENDING_RULE(NonPortProgramItem, non_port_program_item)
OSTREL_PENDING_RULE(CheckerPortList, checker_port_list)
OSTREL_PENDING_RULE(CheckerOrGenerateItem, checker_or_generate_item)
OSTREL_PENDING_RULE(ClockingDeclaration, clocking_declaration)
OSTREL_PENDING_RULE(ExternConstraintDeclaration, extern_constraint_declaration)
OSTREL_PENDING_RULE(ClassDeclaration, class_declaration)
OSTREL_PENDING_RULE(ClassConstructorDeclaration, class_constructor_declaration)
OSTREL_PENDING_RULE(CovergroupDeclaration, covergroup_declaration)

}  // namespace ostrel::parser
