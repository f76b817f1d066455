// Token functions: symbols and keywords with the white space that follows them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include <ostrel/nodes.hpp>

#include "framework/memo.hpp"
#include "framework/result.hpp"

namespace ostrel::parser {

// Whether the n bytes at a and b are the same, for n from 3 to 16: two loads of each that overlap where n
// is not a power of two, so no loop over the bytes. Reads nothing outside the n bytes.
inline bool same_short_bytes(const char* a, const char* b, size_t n) noexcept {
  const auto same = [&]<class W>(W, size_t at) {
    W x, y;
    std::memcpy(&x, a + at, sizeof(W));
    std::memcpy(&y, b + at, sizeof(W));
    return x == y;
  };
  if (n >= 8) return same(uint64_t{}, 0) && same(uint64_t{}, n - 8);
  if (n >= 4) return same(uint32_t{}, 0) && same(uint32_t{}, n - 4);
  return same(uint16_t{}, 0) && same(uint16_t{}, 1);
}

// Whether rest begins with t. Nearly every test fails at the first byte, which is tested first, and most
// texts of symbols are a byte or two; longer texts are compared in a few wide loads (a call of the
// library's compare would cost its own setup for these few bytes).
constexpr bool begins_with(std::string_view rest, std::string_view t) noexcept {
  const size_t n = t.size();
  if (rest.size() < n) return false;
  if (n == 0) return true;
  if (rest[0] != t[0]) return false;
  if (n <= 2) return n == 1 || rest[1] == t[1];
  if (!std::is_constant_evaluated() && n <= 16) return same_short_bytes(rest.data(), t.data(), n);
  for (size_t i = 1; i < n; ++i) {
    if (rest[i] != t[i]) return false;
  }
  return true;
}

// The exact text t, then the white space after it; the next character is not looked at.
PResult<Symbol> symbol(const Span& s, std::string_view t);
// The same as a Keyword, refused when t runs on into a letter, digit, "_" or "$".
PResult<Keyword> keyword(const Span& s, std::string_view t);

// The short names of the token kinds in the tried set of a failure.
inline constexpr std::string_view kIdentifierToken = "an identifier";
inline constexpr std::string_view kStringToken = "a string";

// Notes that item was tried at s and refused, for the report of a parse that fails.
inline void note_refusal(const Span& s, const TriedItem& item) noexcept {
  parser_state().furthest.note(s.offset, item);
}

// The keyword t and the symbol t as part functions, for choices and sequences.
constexpr auto kw(const char* t) {
  return [t](Span s) { return keyword(s, t); };
}
constexpr auto sym(const char* t) {
  return [t](Span s) { return symbol(s, t); };
}

// What take_white_space does past its first byte.
bool take_white_space_from(Span& s, Vec<WhiteSpace>& out, Failure& f);

// The classes of bytes that token functions test, a bit each in one table: a test costs a load, where
// a chain of compares costs one each. Blanks are the bytes of a run of blanks, white space's commonest
// form: space, tab, line feed, carriage return, form feed and vertical tab.
namespace byte_class {
inline constexpr uint8_t kBlank = 1;
inline constexpr uint8_t kWhiteSpaceStart = 2;  // a blank, "/" (a comment) or a backtick (a directive)
inline constexpr uint8_t kWordStart = 4;        // ASCII letters and "_"
inline constexpr uint8_t kIdentifier = 8;       // ASCII letters, digits, "_" and "$"
inline constexpr uint8_t kCIdentifier = 16;     // the same without "$"

inline constexpr std::array<uint8_t, 256> kTable = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    t[c] = static_cast<uint8_t>(
        (blank ? kBlank : 0) | (blank || c == '/' || c == '`' ? kWhiteSpaceStart : 0) |
        (letter || c == '_' ? kWordStart : 0) | (letter || digit || c == '_' || c == '$' ? kIdentifier : 0) |
        (letter || digit || c == '_' ? kCIdentifier : 0));
  }
  return t;
}();
}  // namespace byte_class

// Whether byte c is of the class cls.
constexpr bool in_byte_class(char c, uint8_t cls) noexcept {
  return (byte_class::kTable[static_cast<unsigned char>(c)] & cls) != 0;
}

constexpr bool is_blank(char c) noexcept { return in_byte_class(c, byte_class::kBlank); }

// Whether no white space begins at s: a token that another token follows at once (about half of them)
// is told so without a call.
inline bool no_white_space_at(const Span& s) {
  if (s.rest.empty()) return false;
  return !in_byte_class(s.rest[0], byte_class::kWhiteSpaceStart) && !parser_state().recovery;
}

// Zero or more white_space after a token, appended to out; false (with the failure in f) only for a
// failure that must reach the top.
inline bool take_white_space(Span& s, Vec<WhiteSpace>& out, Failure& f) {
  if (no_white_space_at(s)) [[likely]]
    return true;
  return take_white_space_from(s, out, f);
}

// The node make(loc, ws) of a token over loc and the white space ws read from rest after it. Where
// none follows, neither a list nor a failure record is made.
template <class Make>
auto token_with(Span rest, const Locate& loc, Make&& make)
    -> PResult<decltype(make(loc, Vec<WhiteSpace>()))> {
  if (no_white_space_at(rest)) [[likely]]
    return ok(rest, make(loc, Vec<WhiteSpace>()));
  Vec<WhiteSpace> ws;
  Failure f;
  if (!take_white_space_from(rest, ws, f)) return f;
  return ok(rest, make(loc, std::move(ws)));
}

// The token record T (a Locate and the white space after it, like Symbol) over loc, the white space read
// from rest.
template <class T>
PResult<T> token_record(Span rest, const Locate& loc) {
  return token_with(rest, loc, [](const Locate& l, Vec<WhiteSpace> ws) { return T(l, std::move(ws)); });
}

// Whether word is one of words: the word tables of the fast paths, a few dozen words each. Compared as
// begins_with does: words of the same length mostly differ in their first bytes.
template <size_t N>
constexpr bool is_one_of(std::string_view word, const std::string_view (&words)[N]) noexcept {
  for (std::string_view w : words) {
    if (word.size() == w.size() && begins_with(word, w)) return true;
  }
  return false;
}

// The characters that begin a simple identifier or a reserved word: ASCII letters and "_".
constexpr bool is_word_start(char c) noexcept { return in_byte_class(c, byte_class::kWordStart); }

// The identifier characters that end a keyword: ASCII letters, digits, "_" and "$".
constexpr bool is_identifier_char(unsigned char c) noexcept {
  return in_byte_class(static_cast<char>(c), byte_class::kIdentifier);
}

}  // namespace ostrel::parser
