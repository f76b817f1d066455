// The header of a foreach loop, which the foreach constraint shares.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

using ForeachHeader =
    Paren<Tuple<PsOrHierarchicalArrayIdentifier, Bracket<LoopVariables>, Vec<Bracket<LoopVariables>>>>;

// ( ps_or_hierarchical_array_identifier [ loop_variables ] { [ loop_variables ] } )
PResult<ForeachHeader> foreach_header(Span s);

}  // namespace ostrel::parser
