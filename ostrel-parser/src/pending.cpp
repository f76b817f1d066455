// Rules that later parts of the grammar build; each fails recoverably until then.
#include "framework/rule.hpp"
#include "rules.hpp"

namespace ostrel::parser {

OSTREL_PENDING_RULE(TimeunitsDeclaration, timeunits_declaration)
OSTREL_PENDING_RULE(Description, description)
OSTREL_PENDING_RULE(ConstantExpression, constant_expression)
OSTREL_PENDING_RULE(ConstantBitSelect, constant_bit_select)
OSTREL_PENDING_RULE(ImplicitClassHandle, implicit_class_handle)
OSTREL_PENDING_RULE(ClassScope, class_scope)
OSTREL_PENDING_RULE(TimeLiteral, time_literal)

}  // namespace ostrel::parser
