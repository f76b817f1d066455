// First-byte sets: the bytes a rule can start with, so that a rule fails at once elsewhere.
//
// Most calls of an ordered choice fail on their first byte. A rule that states its set is refused
// before its memo lookup and without a store wherever the next byte is not in it, with a failure at
// its input, which is where its full attempt would have failed too. A set must therefore admit every
// byte at which the rule can succeed or fail further on; the checking build (OSTREL_CHECK_FIRST) runs
// the body anyway where the set says no and stops the program when the set was wrong.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/span.hpp"

namespace ostrel::parser {

class FirstSet {
 public:
  // Admits nothing (the end of the text included); combine with |.
  constexpr FirstSet() = default;
  // Admits the bytes of chars.
  constexpr explicit FirstSet(std::string_view chars) {
    for (char c : chars) add(static_cast<unsigned char>(c));
  }
  // Every byte and the end of the text: a rule without a set of its own.
  static constexpr FirstSet any() {
    FirstSet f;
    for (uint64_t& w : f.bits_) w = ~uint64_t{0};
    f.end_ = true;
    return f;
  }
  // The bytes from a to b.
  static constexpr FirstSet range(char a, char b) {
    FirstSet f;
    for (int c = static_cast<unsigned char>(a); c <= static_cast<unsigned char>(b); ++c) f.add(c);
    return f;
  }
  // Also admits the end of the text.
  constexpr FirstSet with_end() const {
    FirstSet f = *this;
    f.end_ = true;
    return f;
  }
  constexpr FirstSet operator|(const FirstSet& o) const {
    FirstSet f;
    for (int i = 0; i < 4; ++i) f.bits_[i] = bits_[i] | o.bits_[i];
    f.end_ = end_ || o.end_;
    return f;
  }

  constexpr bool has(unsigned char c) const noexcept { return bits_[c >> 6] >> (c & 63) & 1; }
  constexpr bool admits_end() const noexcept { return end_; }
  constexpr bool is_any() const noexcept {
    return end_ && (bits_[0] & bits_[1] & bits_[2] & bits_[3]) == ~uint64_t{0};
  }
  // Whether a rule with this set may start at s.
  bool admits(const Span& s) const noexcept {
    return s.rest.empty() ? end_ : has(static_cast<unsigned char>(s.rest[0]));
  }

 private:
  constexpr void add(int c) { bits_[c >> 6] |= uint64_t{1} << (c & 63); }
  uint64_t bits_[4] = {0, 0, 0, 0};
  bool end_ = false;
};

// The sets most rules are built from.
inline constexpr FirstSet kFirstLower = FirstSet::range('a', 'z');
inline constexpr FirstSet kFirstUpper = FirstSet::range('A', 'Z');
inline constexpr FirstSet kFirstDigit = FirstSet::range('0', '9');
inline constexpr FirstSet kFirstLetter = kFirstLower | kFirstUpper;
// A simple identifier: a letter or "_".
inline constexpr FirstSet kFirstSimpleIdentifier = kFirstLetter | FirstSet("_");
// Any identifier: simple or escaped ("\").
inline constexpr FirstSet kFirstIdentifier = kFirstSimpleIdentifier | FirstSet("\\");
// A keyword or a symbol: the first byte of its text.
constexpr FirstSet first_of(std::string_view text) { return FirstSet(text.substr(0, 1)); }

// The set a rule macro was given, or every byte when it was given none.
constexpr FirstSet first_or_any() { return FirstSet::any(); }
constexpr FirstSet first_or_any(const FirstSet& f) { return f; }

}  // namespace ostrel::parser
