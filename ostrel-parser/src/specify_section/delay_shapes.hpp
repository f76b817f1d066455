// The real-number delays and limits that the fast paths of specify blocks read directly.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// The constant expression at s where a fixed-point number ("0.712") stands there with ",", ")", ";" or
// ":" (not "::") after it and its white space: what constant_expression(s) gives then. Absent elsewhere.
Opt<PResult<ConstantExpression>> real_constant_delay(Span s);

// The same number as an expression: what expression(s) gives then. Absent elsewhere.
Opt<PResult<Expression>> real_delay(Span s);

// constant_expression(s), or the number of real_constant_delay where one stands at s.
PResult<ConstantExpression> constant_delay_operand(Span s);

// expression(s), or the number of real_delay where one stands at s.
PResult<Expression> delay_operand(Span s);

}  // namespace ostrel::parser
