// What the reads of simple identifiers found at each offset of the text, kept per thread so that a
// second read at the same offset builds its token from the figures instead of scanning again.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/keywords.hpp"
#include "framework/memo.hpp"

namespace ostrel::parser {

// A word read at one position: its length, whether the version in force reserves it, and the run of
// blanks after it (none or one run; a word that other white space follows is not kept).
struct WordRead {
  const char* at = nullptr;  // the position; null: an empty place
  uint32_t word = 0;
  uint32_t blanks = 0;
  uint32_t lines = 0;  // the line ends among the blanks
  uint8_t version = 0;
  bool reserved = false;

  // The end of what the read looked at: the byte there ended the blanks (or the word).
  uint64_t end() const noexcept { return uint64_t{word} + blanks; }
};

// A direct-mapped table of word reads by position, for the text that the memo table's generation
// belongs to: a clear of the memo table (a new text) empties it too.
class WordReads {
 public:
  static constexpr size_t kPlaces = 1024;

  // The read kept for s, or null. Only a read whose end lies inside s's rest serves: a text cut short
  // before that byte would have ended the word or the blanks elsewhere.
  const WordRead* find(const ParserState& st, const Span& s) noexcept {
    if (generation_ != st.memo.generation()) [[unlikely]]
      forget(st);
    const WordRead& e = places_[place(s)];
    if (e.at != s.position() || e.end() >= s.rest.size()) return nullptr;
    const int v = current_version();
    return e.version == v ? &e : nullptr;
  }
  // Keeps a read at s, where its end lies inside s's rest and the byte there begins no other white
  // space whatever the directive depth: a backtick is white space only outside a directive, and a
  // "/" is a comment by the byte after it, which a text cut short may not hold.
  void keep(const ParserState& st, const Span& s, uint32_t word, bool reserved, uint32_t blanks,
            uint32_t lines) noexcept {
    const uint64_t end = uint64_t{word} + blanks;
    if (end >= s.rest.size()) return;
    const char c = s.rest[end];
    if (c == '`' || c == '/') return;
    const int v = current_version();
    if (v < 0 || v >= kVersionCount) return;
    if (generation_ != st.memo.generation()) [[unlikely]]
      forget(st);
    places_[place(s)] = WordRead{s.position(), word, blanks, lines, static_cast<uint8_t>(v), reserved};
  }

 private:
  static size_t place(const Span& s) noexcept { return s.offset & (kPlaces - 1); }
  void forget(const ParserState& st) noexcept {
    std::memset(static_cast<void*>(places_), 0, sizeof places_);
    generation_ = st.memo.generation();
  }

  uint64_t generation_ = 0;
  WordRead places_[kPlaces];
};

// Whether a token read may use the table: not in a recovering parse (whose white space holds skipped
// text), nor for a trace or a collecting run (which see the white space rule's calls), nor where the
// stack is at its limit (where that rule fails).
inline bool word_reads_apply(const ParserState& st) noexcept {
  return !st.recovery && !st.events && !stack_exhausted(st);
}

inline thread_local WordReads tls_word_reads;

}  // namespace ostrel::parser
