// The plain bounds of ranges and selects ([7:0], [W-1:0], [i*8+7:i*8], [((A) > (B) ? (A) : (B)) - 1:0]),
// read without the choice of every form of a constant expression.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// The failure that tells a caller that the text at s has none of the plain shapes.
inline Failure no_plain_shape(const Span& s) { return fail(s, EntryKind::Refused); }

// A plain bound at s: operands (a decimal number of a common shape, a simple name, or a plain bound in
// parentheses) joined by binary operators, where the last operand may be the first of a condition
// "? A : B" of plain bounds; ":" (not "::") or "]" follows it. As constant_expression reads it at a
// place where no guard flag is set: the chain nested to the right. Any failure: not this shape, or a
// failure that must reach the top.
PResult<ConstantExpression> plain_bound(Span s);

// The constant expression at s, read as a plain bound where it is one (checked against the rule in the
// checking build).
PResult<ConstantExpression> constant_bound(Span s);

}  // namespace ostrel::parser
