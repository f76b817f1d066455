// Rules that later parts of the grammar build; each fails recoverably until then.
#include "framework/rule.hpp"
#include "rules.hpp"

namespace ostrel::parser {

OSTREL_PENDING_RULE(AssertionVariableDeclaration, assertion_variable_declaration)
OSTREL_PENDING_RULE(ProceduralAssertionStatement, procedural_assertion_statement)
OSTREL_PENDING_RULE(ExpectPropertyStatement, expect_property_statement)
OSTREL_PENDING_RULE(AssertionItem, assertion_item)
OSTREL_PENDING_RULE(PropertyActualArg, property_actual_arg)
OSTREL_PENDING_RULE(AssertionItemDeclaration, assertion_item_declaration)
OSTREL_PENDING_RULE(ConcurrentAssertionItem, concurrent_assertion_item)
OSTREL_PENDING_RULE(PropertyFormalType, property_formal_type)

}  // namespace ostrel::parser
