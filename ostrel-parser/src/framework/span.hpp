// The input span of every grammar function and the left-recursion record it carries.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include <ostrel/locate.hpp>

namespace ostrel::parser {

// 128 flags, one per guarded function, and the text position they belong to (null: none).
struct SpanInfo {
  uint64_t flags[2] = {0, 0};
  const char* position = nullptr;

  bool test(uint32_t i) const noexcept { return flags[i / 64] >> (i % 64) & 1; }
  void set(uint32_t i) noexcept { flags[i / 64] |= uint64_t{1} << (i % 64); }
  void clear() noexcept { flags[0] = flags[1] = 0; }
  bool operator==(const SpanInfo& o) const noexcept {
    return flags[0] == o.flags[0] && flags[1] == o.flags[1] && position == o.position;
  }
};

// Counts the line feeds in a piece of text; carriage returns start no line.
inline uint32_t count_lines(std::string_view text) noexcept {
  uint32_t n = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) {
    ++n;
    ++p;
  }
  return n;
}

// The remaining text of one parse, where it begins, and the guard record.
struct Span {
  std::string_view rest;
  uint64_t offset = 0;
  uint32_t line = 1;
  SpanInfo info;

  // The starting span over a whole text.
  static Span of(std::string_view text) noexcept { return Span{text, 0, 1, {}}; }

  // Two spans of one text are at the same position when their rest begins at the same byte.
  const char* position() const noexcept { return rest.data(); }
  bool empty() const noexcept { return rest.empty(); }

  // The first n bytes, as a span of their own.
  Span taken(uint64_t n) const noexcept { return Span{rest.substr(0, n), offset, line, info}; }
  // What is left after taking n bytes, n not above the length of rest.
  Span after(uint64_t n) const noexcept {
    return Span{rest.substr(n), offset + n, line + count_lines(rest.substr(0, n)), info};
  }
  // The same, when the line feeds among the n bytes are known.
  Span after(uint64_t n, uint32_t lines) const noexcept {
    return Span{rest.substr(n), offset + n, line + lines, info};
  }
  // The place of the first n bytes as a tree leaf.
  Locate locate(uint64_t n) const noexcept { return Locate{offset, line, n}; }

  bool operator==(const Span& o) const noexcept {
    return rest == o.rest && offset == o.offset && line == o.line && info == o.info;
  }
};

// Joins two spans of which the first ends where the second begins.
inline Span join(const Span& a, const Span& b) noexcept {
  return Span{std::string_view(a.rest.data(), a.rest.size() + b.rest.size()), a.offset, a.line, a.info};
}

}  // namespace ostrel::parser
