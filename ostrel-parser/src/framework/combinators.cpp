// The character-level combinators.
#include "framework/combinators.hpp"

#include "framework/tokens.hpp"

namespace ostrel::parser {

namespace {

// Shared last step of the matchers below: what follows the first n bytes becomes the rest, and
// those n bytes the node. Callers have already checked that n bytes are there.
PResult<Span> take(const Span& s, uint64_t n) { return ok(s.after(n), s.taken(n)); }

}  // namespace

PResult<Span> exact_text(Span s, std::string_view t) {
  if (!begins_with(s.rest, t)) return fail(s, EntryKind::TextMismatch);
  return take(s, t.size());
}

PResult<Span> exact_text_no_case(Span s, std::string_view t) {
  // Checked first so that the loop can index s.rest by positions of t.
  if (s.rest.size() < t.size()) return fail(s, EntryKind::TextMismatch);
  // Folds ASCII letters only; any other byte must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < t.size(); ++i) {
    if (lower(s.rest[i]) != lower(t[i])) return fail(s, EntryKind::TextMismatch);
  }
  return take(s, t.size());
}

PResult<Span> run_of(Span s, const CharSet& set) {
  size_t n = 0;
  while (n < s.rest.size() && set.has(static_cast<unsigned char>(s.rest[n]))) ++n;
  // An empty run is a failure, so a success always advances; zero_or_more would answer an empty
  // match with a ZeroOrMore failure.
  if (n == 0) return fail(s, EntryKind::RunOfSet);
  return take(s, n);
}

size_t utf8_char_length(std::string_view t) noexcept {
  if (t.empty()) return 0;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // C0 and C1 fall through to 0, since they could only start overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // E0 80 80 would be overlong, and on the next line ED A0 80 would be the surrogate U+D800.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    // F4 90 80 80 would be U+110000, past the last code point.
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first because b(1) reads the second byte.
  if (t.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
  }
  return n;
}

PResult<Span> run_outside(Span s, const CharSet& set) {
  // The set is ASCII, so the bytes of a multi-byte character are never in it.
  size_t n = 0;
  while (n < s.rest.size() && !set.has(static_cast<unsigned char>(s.rest[n]))) ++n;
  if (n == 0) return fail(s, EntryKind::RunOutsideSet);
  return take(s, n);
}

PResult<Span> char_of(Span s, const CharSet& set) {
  if (s.rest.empty() || !set.has(static_cast<unsigned char>(s.rest[0]))) return fail(s, EntryKind::CharOfSet);
  return take(s, 1);
}

PResult<Span> char_outside(Span s, const CharSet& set) {
  if (s.rest.empty() || set.has(static_cast<unsigned char>(s.rest[0])))
    return fail(s, EntryKind::CharOutsideSet);
  // The length comes from the first byte alone, so it is capped: E2 with one byte after it asks
  // for 3 and takes 2.
  return take(s, std::min<uint64_t>(utf8_length(static_cast<unsigned char>(s.rest[0])), s.rest.size()));
}

PResult<Span> char_is(Span s, char c) {
  if (s.rest.empty() || s.rest[0] != c) return fail(s, EntryKind::ExpectedChar, c);
  return take(s, 1);
}

PResult<Span> digits(Span s) {
  size_t n = 0;
  while (n < s.rest.size() && s.rest[n] >= '0' && s.rest[n] <= '9') ++n;
  if (n == 0) return fail(s, EntryKind::Digits);
  return take(s, n);
}

PResult<Span> blanks(Span s) {
  size_t n = 0;
  while (n < s.rest.size()) {
    const char c = s.rest[n];
    if (!is_blank(c)) break;
    ++n;
  }
  if (n == 0) return fail(s, EntryKind::Blanks);
  return take(s, n);
}

PResult<Span> any_char(Span s) {
  // The same kind that end_of_input reports when input remains.
  if (s.rest.empty()) return fail(s, EntryKind::EndOfInput);
  return take(s, std::min<uint64_t>(utf8_length(static_cast<unsigned char>(s.rest[0])), s.rest.size()));
}

PResult<Span> end_of_input(Span s) {
  if (!s.rest.empty()) return fail(s, EntryKind::EndOfInput);
  // Consumes nothing, so a repetition of it fails the progress check.
  return ok(s, s);
}

}  // namespace ostrel::parser
