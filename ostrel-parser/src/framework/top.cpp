// The two top rules: the source text of the main grammar and the directive grammar's text.
#include "framework/top.hpp"

#include "framework/combinators.hpp"
#include "framework/rule.hpp"
#include "framework/tokens.hpp"
#include "rules.hpp"

namespace ostrel::parser {

OSTREL_RULE(SourceText, source_text) {
  Failure f;
  Vec<WhiteSpace> ws;
  if (!take_white_space(s, ws, f)) return f;
  Opt<TimeunitsDeclaration> timeunits;
  if (!opt_part(s, timeunits, &timeunits_declaration, f)) return f;
  // Descriptions until the end of the text, so that a success always covers all of it.
  std::vector<Description> descriptions;
  while (!s.rest.empty()) {
    auto d = description(s);
    if (!d.ok()) {
      if (!d.recoverable()) return d.take_failure();
      return d.take_failure().with(s, EntryKind::RepeatUntil);
    }
    if (d.rest().offset == s.offset) return fail(s, EntryKind::RepeatUntil);
    s = d.rest();
    descriptions.push_back(d.take_node());
  }
  return ok(s, SourceText(std::move(ws), std::move(timeunits), Vec<Description>(std::move(descriptions))));
}

PResult<SourceText> ostrel(Span s) {
  parser_state().memo.clear();
  return source_text(s);
}

PResult<PreprocessorText> pp_parser(Span s) {
  parser_state().memo.clear();
  return preprocessor_text(s);
}

}  // namespace ostrel::parser
