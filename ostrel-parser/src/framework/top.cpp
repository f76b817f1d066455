// The two top rules: the source text of the main grammar and the directive grammar's text.
#include "framework/top.hpp"

#include "framework/rule.hpp"
#include "rules.hpp"

namespace ostrel::parser {

PResult<SourceText> ostrel(Span s) {
  parser_state().memo.clear();
  return source_text(s);
}

PResult<PreprocessorText> pp_parser(Span s) {
  parser_state().memo.clear();
  return preprocessor_text(s);
}

}  // namespace ostrel::parser
