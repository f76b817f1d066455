// The two top rules: the source text of the main grammar and the directive grammar's text.
#include "framework/top.hpp"

#include <functional>

#include "framework/expected_names.hpp"
#include "framework/rule.hpp"
#include "framework/tokens.hpp"
#include "rules.hpp"

namespace ostrel::parser {

PResult<SourceText> ostrel(Span s) {
  ParserState& st = parser_state();
  reset_memo(st);
  st.furthest.start();
  return source_text(s);
}

PResult<PreprocessorText> pp_parser(Span s) {
  ParserState& st = parser_state();
  reset_memo(st);
  st.furthest.start();
  return preprocessor_text(s);
}

void reset_furthest_refusal() { parser_state().furthest = FurthestFailure(); }

void reset_after_exception() noexcept {
  ParserState& st = parser_state();
  reset_memo(st);
  st.in_directive = 0;
  st.in_cut = 0;
  st.reads = {};
  st.reads_at = nullptr;
  st.furthest.start();
}

std::optional<FurthestRefusal> furthest_refusal(const std::function<void()>& rerun) {
  FurthestFailure& f = parser_state().furthest;
  if (!f.noted()) return std::nullopt;
  f.collect_at(f.offset());
  rerun();
  f.stop();
  FurthestRefusal out{f.offset(), {}, {}};
  out.expected = expected_items(f, &out.unnamed);
  return out;
}

}  // namespace ostrel::parser
