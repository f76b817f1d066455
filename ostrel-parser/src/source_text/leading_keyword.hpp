// The reserved word an item begins with, by which the item fast paths pick the one form it can start.
#pragma once

#include <string_view>

#include "framework/keywords.hpp"
#include "framework/span.hpp"
#include "framework/tokens.hpp"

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

}  // namespace ostrel::parser
