// Rules that later parts of the grammar build; each fails recoverably until then.
#include "framework/rule.hpp"
#include "rules.hpp"

namespace ostrel::parser {

OSTREL_PENDING_RULE(TimeunitsDeclaration, timeunits_declaration)
OSTREL_PENDING_RULE(Description, description)
OSTREL_PENDING_RULE(OperatorAssignment, operator_assignment)
OSTREL_PENDING_RULE(OpenRangeList, open_range_list)
OSTREL_PENDING_RULE(CondPattern, cond_pattern)
OSTREL_PENDING_RULE(AssignmentPatternExpressionType, assignment_pattern_expression_type)
OSTREL_PENDING_RULE(LetExpression, let_expression)
OSTREL_PENDING_RULE(AssignmentPatternExpression, assignment_pattern_expression)
OSTREL_PENDING_RULE(ConstantAssignmentPatternExpression, constant_assignment_pattern_expression)
OSTREL_PENDING_RULE(ClockingEvent, clocking_event)
OSTREL_PENDING_RULE(SequenceMethodCall, sequence_method_call)
OSTREL_PENDING_RULE(ConstraintBlock, constraint_block)
OSTREL_PENDING_RULE(IdentifierList, identifier_list)
OSTREL_PENDING_RULE(VariableIdentifierList, variable_identifier_list)
OSTREL_PENDING_RULE(DelayControl, delay_control)
OSTREL_PENDING_RULE(SpecifyInputTerminalDescriptor, specify_input_terminal_descriptor)
OSTREL_PENDING_RULE(SpecifyOutputTerminalDescriptor, specify_output_terminal_descriptor)
OSTREL_PENDING_RULE(RandomQualifier, random_qualifier)
OSTREL_PENDING_RULE(NameOfInstance, name_of_instance)

}  // namespace ostrel::parser
