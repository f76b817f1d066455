// Symbols, keywords, white space and comments.
#include "framework/tokens.hpp"

#include <cstring>

#include "framework/combinators.hpp"
#include "framework/recovery.hpp"
#include "framework/rule.hpp"
#include "rules.hpp"

namespace ostrel::parser {

namespace {

// Only these bytes can begin white space; elsewhere white_space would fail, so the token's
// repetition ends without asking it (and without filling the memo table with its failures).
bool may_start_white_space(const Span& s) {
  if (s.rest.empty()) return false;
  switch (s.rest[0]) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
    case '\v':
      return true;
    case '/':
      return s.rest.size() > 1 && (s.rest[1] == '/' || s.rest[1] == '*');
    case '`':
      return !in_directive();
    default:
      return false;
  }
}

}  // namespace

namespace {

// The length of the run of blanks that text begins with, and in lines the line ends among them.
[[gnu::always_inline]] inline size_t blank_run(std::string_view text, uint32_t& lines) noexcept {
  const char* p = text.data();
  const size_t size = text.size();
  size_t n = 0;
  uint32_t ends = 0;
  for (; n < size; ++n) {
    const char c = p[n];
    if (c == ' ') continue;
    if (!is_blank(c)) break;  // one test for the byte that ends the run, the next token's
    if (c == '\n') {
      ++ends;
    } else if (c == '\r') {
      ends += n + 1 == size || p[n + 1] != '\n';  // a line feed after it ends the line
    }
  }
  lines = ends;
  return n;
}

// Whether a run of blanks is what white_space gives at s (its first form), taken without the memo
// protocol: the commonest white space, between nearly every two tokens. The rule itself runs where the
// stack is at its limit, whose failure it gives, and for a trace, which shows it.
bool blanks_in_place(const ParserState& st, const Span& s) {
  return is_blank(s.rest[0]) && !st.trace && !stack_exhausted(st);
}

// take_white_space_from past the commonest white space, a run of blanks before the next token.
[[gnu::noinline]] bool take_more_white_space(Span& s, Vec<WhiteSpace>& out, Failure& f) {
  const ParserState& st = parser_state();
  const Span from = s;
  const bool keep = st.recovery && out.empty();
  if (keep) (void)resume_white_space(s, out);
  for (;;) {
    if (!may_start_white_space(s)) {
      // A recovering parse takes the text a repair skips as one piece of white space.
      if (!st.recovery) [[likely]]
        break;
      const uint64_t n = skipped_at(*st.recovery, s.offset);
      if (n == 0) break;
      out.push_back(WhiteSpace(WhiteSpace::Skipped{}, Skipped(s.locate(n))));
      s = s.after(n);
      continue;
    }
    if (blanks_in_place(st, s)) {
      uint32_t lines;
      const size_t n = blank_run(s.rest, lines);
      out.mut().emplace_back(WhiteSpace::Space{}, s.locate(n));
      s = s.after(n, lines);
      continue;
    }
    PResult<WhiteSpace> r = white_space(s);
    if (!r.ok()) {
      if (r.recoverable()) break;
      f = r.take_failure();
      return false;
    }
    if (r.rest().offset == s.offset) {  // cannot happen: every case consumes
      f = fail(s, EntryKind::ZeroOrMore);
      return false;
    }
    s = r.rest();
    out.push_back(r.take_node());
  }
  if (keep) keep_white_space(from, s, out);
  return true;
}

}  // namespace

bool take_white_space_from(Span& s, Vec<WhiteSpace>& out, Failure& f) {
  const ParserState& st = parser_state();
  if (!s.rest.empty() && !st.recovery && blanks_in_place(st, s)) [[likely]] {
    uint32_t lines;
    const size_t n = blank_run(s.rest, lines);
    out.mut().emplace_back(WhiteSpace::Space{}, s.locate(n));
    s = s.after(n, lines);
    // The commonest end: the next token, which no other white space comes before.
    if (s.rest.empty() || (s.rest[0] != '/' && s.rest[0] != '`')) return true;
  }
  return take_more_white_space(s, out, f);
}

PResult<Symbol> symbol(const Span& s, std::string_view t) {
  if (!begins_with(s.rest, t)) {
    if (parser_state().recovery && reads_inserted(s, t)) [[unlikely]]
      return ok(s, Symbol(s.locate(0), {}));
    note_refusal(s, TriedItem::symbol(t));
    return fail(s, EntryKind::TextMismatch);
  }
  return token_record<Symbol>(s.after(t.size(), 0), s.locate(t.size()));
}

PResult<Keyword> keyword(const Span& s, std::string_view t) {
  // A recovering parse reads a keyword that a repair inserts here as a token of no length.
  const auto missing = [&] { return parser_state().recovery && reads_inserted(s, t); };
  if (!begins_with(s.rest, t)) {
    if (missing()) [[unlikely]]
      return ok(s, Keyword(s.locate(0), {}));
    note_refusal(s, TriedItem::keyword(t));
    return fail(s, EntryKind::TextMismatch).with(s, EntryKind::NoAlternative);
  }
  Span r = s.after(t.size(), 0);
  if (!r.rest.empty() && is_identifier_char(static_cast<unsigned char>(r.rest[0]))) {
    // Both alternatives (end of input; a non-identifier character) fail after t; the first one's
    // report wins the tie.
    if (missing()) [[unlikely]]
      return ok(s, Keyword(s.locate(0), {}));
    note_refusal(s, TriedItem::keyword(t));
    return fail(r, EntryKind::EndOfInput).with(s, EntryKind::NoAlternative);
  }
  return token_record<Keyword>(r, s.locate(t.size()));
}

// white_space ::= space | tab | newline | carriage return | form feed | vertical tab | comment
//               | compiler_directive
// A directive is white space only outside a directive, so that no token of a directive takes another.
OSTREL_RULE(WhiteSpace, white_space, FirstSet(" \t\n\r\f\v/`")) {
  using U = WhiteSpace;
  Choice<U> c(s);
  if (c.alt<U::Space>([](Span s) -> PResult<Locate> {
        OSTREL_TRY(run, blanks(s));
        return ok(s, run.locate(run.rest.size()));
      })) {
    return c.done();
  }
  if (c.alt<U::Comment>(&comment)) return c.done();
  if (!in_directive() && c.alt<U::Directive>(&compiler_directive)) return c.done();
  return c.fail();
}

// comment ::= one_line_comment | block_comment
OSTREL_RULE(Comment, comment, FirstSet("/")) { return choice(s, &one_line_comment, &block_comment); }

// one_line_comment ::= // comment_text \n, the line end (a line feed, a carriage return or both) left
// outside
OSTREL_RULE(Comment, one_line_comment, FirstSet("/")) {
  if (!s.rest.starts_with("//")) return fail(s, EntryKind::TextMismatch);
  const size_t len = line_comment_length(s.rest);
  return ok(s.after(len, 0), Comment(s.locate(len)));
}

// block_comment ::= /* comment_text */
OSTREL_RULE(Comment, block_comment, FirstSet("/")) {
  if (!s.rest.starts_with("/*")) return fail(s, EntryKind::TextMismatch);
  // The closing "*/" never shares the opening's "*": the search starts after "/*".
  const size_t close = s.rest.find("*/", 2);
  if (close == std::string_view::npos) return fail(s.after(s.rest.size()), EntryKind::TextMismatch);
  const size_t len = close + 2;
  return ok(s.after(len), Comment(s.locate(len)));
}

}  // namespace ostrel::parser
