// The part of the casting type that the primaries implement: its constant primary before "'".
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// The constant primary of a casting type that "'" follows, tried only where a simple type reads a name at
// s and the primary may read on past it (a member, a select, a call); elsewhere refused at s.
PResult<ConstantPrimary> constant_primary_past_simple_type(Span s);

}  // namespace ostrel::parser
