// The reserved word an item begins with, by which the item fast paths pick the one form it can start,
// and the byte-level look-aheads that let a choice try first the one form that can match.
#pragma once

#include <string_view>

#include "framework/fast_path.hpp"
#include "framework/keywords.hpp"
#include "framework/span.hpp"
#include "framework/tokens.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// The whole word of identifier characters at the start of t where it begins with a lower-case letter,
// as a keyword does, else empty.
inline std::string_view leading_word(std::string_view t) noexcept {
  size_t n = 0;
  while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
  if (n == 0 || !(t[0] >= 'a' && t[0] <= 'z')) return {};
  return t.substr(0, n);
}

// The whole word at the start of s where it is reserved in the version in force, else empty. A word
// that runs on into an identifier character, or is no reserved word, is no keyword of any form.
inline std::string_view leading_keyword(const Span& s) noexcept {
  const std::string_view word = leading_word(s.rest);
  return !word.empty() && is_keyword(word) ? word : std::string_view{};
}

// The reserved words that begin a data type and no other declaration or item.
inline bool is_data_type_word(std::string_view w) noexcept {
  static constexpr std::string_view kTypeWords[] = {
      "logic", "bit",       "reg",      "int",    "integer", "byte",  "shortint", "longint", "time",
      "real",  "shortreal", "realtime", "string", "chandle", "event", "enum",     "struct",  "union"};
  return is_one_of(w, kTypeWords);
}

// The offset of the first byte at or past n in t that is no blank.
constexpr size_t after_blanks(std::string_view t, size_t n) noexcept {
  while (n < t.size() && is_blank(t[n])) ++n;
  return n;
}

// Whether t holds, after the blanks from offset n, a reserved word of the version in force.
inline bool reserved_word_after_blanks(std::string_view t, size_t n) noexcept {
  const std::string_view word = leading_word(t.substr(after_blanks(t, n)));
  return !word.empty() && is_keyword(word);
}

// The result of a choice at s where a look-ahead has shown that every form before `form` fails there:
// form's result where it matches (or meets the depth limit), else generic(s), the forms in order; the
// checking mode compares it with generic(s).
template <class T>
PResult<T> from_form(const char* rule, Span s, PResult<T> (*form)(const Span&),
                     PResult<T> (*generic)(const Span&)) {
  return with_fast_path<T>(
      rule, s,
      [form, generic](Span at) {
        PResult<T> r = form(at);
        return r.ok() || !r.recoverable() ? r : generic(at);
      },
      generic);
}

// The reserved word at s where it starts with "end" ("end", "endmodule", "endclass", ...): it closes a
// list and begins no item. Empty elsewhere.
inline std::string_view leading_end_word(const Span& s) noexcept {
  return s.rest.starts_with("end") ? leading_keyword(s) : std::string_view{};
}

// The result of a rule of items at the end word `word` at s: the failure that every form of the rule
// meets there, refusing that word as its first token, without trying them one by one; generic(s) is
// its checking mode's reference. The furthest of those failures is a name's: a reserved word is refused
// just after it.
template <class T, class G>
PResult<T> end_word_refusal(const char* rule, Span s, std::string_view word, G&& generic) {
  return with_fast_path<T>(
      rule, s, [n = word.size()](Span at) -> PResult<T> { return reserved_word_refusal(at, n); }, generic);
}

// The result of a rule of items: generic(s), but the end word's refusal where one stands.
template <class T, class G>
PResult<T> refused_at_end_word(const char* rule, Span s, G&& generic) {
  const std::string_view word = leading_end_word(s);
  if (word.empty()) return generic(s);
  return end_word_refusal<T>(rule, s, word, generic);
}

}  // namespace ostrel::parser
