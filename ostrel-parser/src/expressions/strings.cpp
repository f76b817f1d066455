// String literals, kept as one raw token.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kPlainEnd("\\\"");

// A run of characters other than backslash and double quote, or a backslash with the character
// after it, whatever that is: the escape is not decoded or checked.
PResult<Span> string_piece(Span s) {
  auto run = run_outside(s, kPlainEnd);
  if (run.ok() || !run.recoverable()) return run;
  auto backslash = exact_text(s, "\\");
  if (!backslash.ok()) return run;  // the run's report: both fail at the input, the first is kept
  auto escaped = any_char(backslash.rest());
  if (!escaped.ok()) return escaped.take_failure();
  return ok(escaped.rest(), join(backslash.node(), escaped.node()));
}

}  // namespace

// string_literal ::= " { Any_ASCII_Characters } "
// The first double quote that no backslash takes ends the literal.
OSTREL_RULE(StringLiteral, string_literal, FirstSet("\"")) {
  auto open = exact_text(s, "\"");
  if (!open.ok()) {
    note_refusal(s, TriedItem::token(kStringToken));
    return open.take_failure();
  }
  Span end = open.rest();
  for (;;) {
    auto piece = string_piece(end);
    if (!piece.ok()) {
      if (!piece.recoverable()) return piece.take_failure();
      break;
    }
    end = piece.rest();
  }
  auto close = exact_text(end, "\"");
  if (!close.ok()) {
    note_refusal(end, TriedItem::symbol("\""));
    return close.take_failure();
  }
  return token_record<StringLiteral>(close.rest(), s.locate(close.rest().offset - s.offset));
}

}  // namespace ostrel::parser
