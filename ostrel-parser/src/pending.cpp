// Rules that later parts of the grammar build; each fails recoverably until then.
#include "framework/rule.hpp"
#include "rules.hpp"

namespace ostrel::parser {

OSTREL_PENDING_RULE(TimeunitsDeclaration, timeunits_declaration)
OSTREL_PENDING_RULE(Description, description)
OSTREL_PENDING_RULE(OpenRangeList, open_range_list)
OSTREL_PENDING_RULE(CondPattern, cond_pattern)
OSTREL_PENDING_RULE(AssignmentPatternExpressionType, assignment_pattern_expression_type)
OSTREL_PENDING_RULE(LetExpression, let_expression)
OSTREL_PENDING_RULE(AssignmentPatternExpression, assignment_pattern_expression)
OSTREL_PENDING_RULE(ConstantAssignmentPatternExpression, constant_assignment_pattern_expression)
OSTREL_PENDING_RULE(SequenceMethodCall, sequence_method_call)
OSTREL_PENDING_RULE(ConstraintBlock, constraint_block)
OSTREL_PENDING_RULE(IdentifierList, identifier_list)
OSTREL_PENDING_RULE(LetDeclaration, let_declaration)
OSTREL_PENDING_RULE(SequenceInstance, sequence_instance)
OSTREL_PENDING_RULE(CaseStatement, case_statement)
OSTREL_PENDING_RULE(ConditionalStatement, conditional_statement)
OSTREL_PENDING_RULE(DisableStatement, disable_statement)
OSTREL_PENDING_RULE(EventTrigger, event_trigger)
OSTREL_PENDING_RULE(LoopStatement, loop_statement)
OSTREL_PENDING_RULE(JumpStatement, jump_statement)
OSTREL_PENDING_RULE(WaitStatement, wait_statement)
OSTREL_PENDING_RULE(RandcaseStatement, randcase_statement)
OSTREL_PENDING_RULE(ProceduralAssertionStatement, procedural_assertion_statement)
OSTREL_PENDING_RULE(ExpectPropertyStatement, expect_property_statement)
OSTREL_PENDING_RULE(ClockingDrive, clocking_drive)
OSTREL_PENDING_RULE(CycleDelay, cycle_delay)
OSTREL_PENDING_RULE(RandsequenceStatement, randsequence_statement)
OSTREL_PENDING_RULE(RandomQualifier, random_qualifier)

}  // namespace ostrel::parser
