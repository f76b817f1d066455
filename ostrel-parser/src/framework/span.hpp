// The input span of every grammar function and the left-recursion record it carries.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include <ostrel/locate.hpp>

namespace ostrel::parser {

// A set of guard slots, one bit per guarded function.
struct GuardSet {
  uint64_t bits[2] = {0, 0};

  bool test(uint32_t i) const noexcept { return bits[i / 64] >> (i % 64) & 1; }
  void set(uint32_t i) noexcept { bits[i / 64] |= uint64_t{1} << (i % 64); }
  bool none() const noexcept { return (bits[0] | bits[1]) == 0; }
  GuardSet operator&(const GuardSet& o) const noexcept {
    return {{bits[0] & o.bits[0], bits[1] & o.bits[1]}};
  }
  GuardSet& operator|=(const GuardSet& o) noexcept {
    bits[0] |= o.bits[0];
    bits[1] |= o.bits[1];
    return *this;
  }
  bool operator==(const GuardSet& o) const noexcept { return bits[0] == o.bits[0] && bits[1] == o.bits[1]; }
};

// 128 flags, one per guarded function, and the text position they belong to (null: none).
struct SpanInfo {
  GuardSet flags;
  const char* position = nullptr;

  bool test(uint32_t i) const noexcept { return flags.test(i); }
  void set(uint32_t i) noexcept { flags.set(i); }
  void clear() noexcept { flags = {}; }
  bool operator==(const SpanInfo& o) const noexcept { return flags == o.flags && position == o.position; }
};

// Counts the line ends in a piece of text: line feeds, and carriage returns with no line feed after them
// (a carriage return and a line feed end one line).
inline uint32_t count_lines(std::string_view text) noexcept {
  uint32_t n = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  // A token's text, the commonest: a look at each byte costs less than two calls of memchr.
  if (text.size() <= 16) {
    for (; p != end; ++p) n += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
    return n;
  }
  while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) {
    ++n;
    ++p;
  }
  // Most texts hold no carriage return, or only before line feeds.
  for (p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\r', end - p))); ++p) {
    n += p + 1 == end || p[1] != '\n';
  }
  return n;
}

// Whether byte i of text ends a line, as count_lines counts them.
constexpr bool ends_line_at(std::string_view text, size_t i) noexcept {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// The length of a one-line comment's text from its "//": up to its line end (a line feed or a carriage
// return), or the whole text.
inline size_t line_comment_length(std::string_view text) noexcept {
  const size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text.size() : end;
}

// The remaining text of one parse, where it begins, and the guard record: 48 bytes, copied into every
// call and result. A text is shorter than 4 GiB (the parse refuses longer ones), so its offsets fit in 32
// bits.
struct Span {
  std::string_view rest;
  uint32_t offset = 0;
  uint32_t line = 1;
  SpanInfo info;

  // The starting span over a whole text.
  static Span of(std::string_view text) noexcept { return Span{text, 0, 1, {}}; }

  // Two spans of one text are at the same position when their rest begins at the same byte.
  const char* position() const noexcept { return rest.data(); }
  // The guard flags in force here: those of the record when it belongs to this position, else none.
  GuardSet active_flags() const noexcept { return info.position == position() ? info.flags : GuardSet{}; }
  bool empty() const noexcept { return rest.empty(); }

  // The first n bytes, as a span of their own.
  Span taken(uint64_t n) const noexcept { return Span{rest.substr(0, n), offset, line, info}; }
  // What is left after taking n bytes, n not above the length of rest.
  Span after(uint64_t n) const noexcept {
    return Span{rest.substr(n), uint32_t(offset + n), line + count_lines(rest.substr(0, n)), info};
  }
  // The same, when the line feeds among the n bytes are known.
  Span after(uint64_t n, uint32_t lines) const noexcept {
    return Span{rest.substr(n), uint32_t(offset + n), line + lines, info};
  }
  // The place of the first n bytes as a tree leaf.
  Locate locate(uint64_t n) const noexcept { return Locate{offset, line, uint32_t(n)}; }

  bool operator==(const Span& o) const noexcept {
    return rest == o.rest && offset == o.offset && line == o.line && info == o.info;
  }
};

// Joins two spans of which the first ends where the second begins.
inline Span join(const Span& a, const Span& b) noexcept {
  return Span{std::string_view(a.rest.data(), a.rest.size() + b.rest.size()), a.offset, a.line, a.info};
}

}  // namespace ostrel::parser
