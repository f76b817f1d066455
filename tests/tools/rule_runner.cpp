// Running one grammar rule on a text.
#include "tools/rule_runner.hpp"

#include "framework/memo.hpp"
#include "framework/rule_table.hpp"
#include "tree_text.hpp"

namespace ostrel::testing {

RuleRun run_rule(std::string_view rule, std::string_view text) {
  RuleRun run;
  const parser::RuleEntry* entry = parser::find_rule(rule);
  if (!entry) {
    run.known = false;
    return run;
  }
  parser::parser_state().memo.clear();
  const parser::Span start = parser::Span::of(text);
  parser::PResult<AnyNode> r = entry->parse(start);
  if (r.ok()) {
    run.parsed = true;
    run.output = tree_text(r.node().ref(), text) + "consumed " + std::to_string(r.rest().offset) + "\n";
  } else {
    run.output = "failed at " + std::to_string(r.failure().report.first_offset()) + "\n";
  }
  return run;
}

}  // namespace ostrel::testing
