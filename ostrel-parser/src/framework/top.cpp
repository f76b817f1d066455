// The two top rules: the source text of the main grammar and the directive grammar's text.
#include "framework/top.hpp"

#include "framework/combinators.hpp"
#include "framework/rule.hpp"
#include "framework/tokens.hpp"
#include "rules.hpp"

namespace ostrel::parser {

// source_text ::= [ timeunits_declaration ] { description }, after the white space that opens the text
OSTREL_RULE(SourceText, source_text) {
  // The opening white space is read the way a token reads the white space after it, which asks
  // white_space only where some can start and so leaves the memo table alone elsewhere.
  Vec<WhiteSpace> ws;
  if (Failure f; !take_white_space(s, ws, f)) return f;
  OSTREL_OPT(timeunits, &timeunits_declaration);
  // Descriptions until the end of the text, so that a success always covers all of it.
  OSTREL_TRY(descriptions, repeat_until(s, &description, &end_of_input));
  return ok(s, SourceText(std::move(ws), std::move(timeunits), std::move(descriptions._0)));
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
