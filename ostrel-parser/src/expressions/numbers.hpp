// The numbers that fast paths read directly, without the choice of every form.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// What number(s) gives, where the text at s is a number of a common shape: decimal digits that no
// ".", exponent letter or "'" follows, or a based number whose size (when present), base and first digit
// stand next to each other. Absent where the text has another shape: number(s) decides then.
Opt<PResult<Number>> number_common_shape(Span s);

}  // namespace ostrel::parser
