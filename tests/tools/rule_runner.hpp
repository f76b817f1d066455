// Running one grammar rule on a text the way the parse_rule tool and the corpus test do.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::testing {

struct RuleRun {
  bool known = true;   // false when no rule has that name
  bool parsed = false;
  std::string output;  // the tree text and "consumed N", or "failed at OFFSET"
};

// Empties the memo table, parses text with the named rule and renders the outcome.
RuleRun run_rule(std::string_view rule, std::string_view text);

}  // namespace ostrel::testing
