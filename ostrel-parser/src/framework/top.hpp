// The ways into the grammar: the main grammar's and the directive grammar's top rules.
#pragma once

#include <ostrel/nodes.hpp>

#include "framework/result.hpp"

namespace ostrel::parser {

// Empties this thread's memo table, then parses a whole preprocessed text.
PResult<SourceText> ostrel(Span s);
// Empties this thread's memo table, then parses a text with the directive grammar; what no source
// description accepts is left in the remaining span.
PResult<PreprocessorText> pp_parser(Span s);

}  // namespace ostrel::parser
