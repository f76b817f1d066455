// The root of the directive grammar: a whole text cut into source descriptions.
#include "framework/parser.hpp"

namespace ostrel::parser {

// preprocessor_text ::= { source_description }
// Stops at the first place no source description accepts and leaves the rest to the caller.
OSTREL_RULE(PreprocessorText, preprocessor_text) {
  Failure f;
  Vec<SourceDescription> items;
  if (!many_part(s, items, &source_description, f)) return f;
  return ok(s, PreprocessorText(std::move(items)));
}

}  // namespace ostrel::parser
