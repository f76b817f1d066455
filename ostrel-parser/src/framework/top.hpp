// The ways into the grammar: the main grammar's and the directive grammar's top rules.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <ostrel/nodes.hpp>

#include "framework/result.hpp"

namespace ostrel::parser {

// Empties this thread's memo table and its furthest refusal, then parses a whole preprocessed text.
PResult<SourceText> ostrel(Span s);
// Empties this thread's memo table and its furthest refusal, then parses a text with the directive
// grammar; what no source description accepts is left in the remaining span.
PResult<PreprocessorText> pp_parser(Span s);

// Forgets this thread's furthest refusal; for callers that parse with a rule other than a top rule.
void reset_furthest_refusal();

// Puts this thread's parser state back to that of no parse running, its memo table emptied, after an
// exception (memory running out) left a parse half way.
void reset_after_exception() noexcept;

// The furthest place where the parse that last ran on this thread refused a token, and what was tried
// there: symbols quoted, keywords as they are written, the other token kinds and the rules refused by
// their first byte by a short name; sorted, without repeats. The set is collected by running the parse
// once more: `rerun` runs it again exactly as before (the same rule on the same span, from the same
// keyword versions). Nothing when that parse refused no token.
struct FurthestRefusal {
  uint64_t offset = 0;
  std::vector<std::string> expected;
};
std::optional<FurthestRefusal> furthest_refusal(const std::function<void()>& rerun);

}  // namespace ostrel::parser
