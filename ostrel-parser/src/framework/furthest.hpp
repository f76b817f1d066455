// The furthest failure of a parse: where a token was last tried and refused, and what was tried there.
#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel::parser {

// One thing tried and refused: a symbol or keyword text, a token kind's short name, or a rule refused
// by its first-byte set (by id; its name is looked up only when a report is built). Texts are the
// grammar's own and live as long as the program, so an item is two words and is never copied deeply.
struct TriedItem {
  enum class Kind : uint8_t { Symbol, Keyword, Token, Rule };
  const char* text = nullptr;  // the text; null for a rule
  uint32_t len = 0;            // the text's length, or the rule's id
  Kind kind = Kind::Symbol;

  static TriedItem symbol(std::string_view t) noexcept {
    return {t.data(), static_cast<uint32_t>(t.size()), Kind::Symbol};
  }
  static TriedItem keyword(std::string_view t) noexcept {
    return {t.data(), static_cast<uint32_t>(t.size()), Kind::Keyword};
  }
  static TriedItem token(std::string_view name) noexcept {
    return {name.data(), static_cast<uint32_t>(name.size()), Kind::Token};
  }
  static TriedItem rule(uint32_t id) noexcept { return {nullptr, id, Kind::Rule}; }
  bool operator==(const TriedItem&) const = default;
};

// The furthest byte offset at which a token was refused during the current top-level parse and a
// small set of what was tried there. Noting a refusal behind the furthest offset is one compare; a
// further one starts the set again. Items past the set's room are dropped (a position where this many
// different tokens are tried gives a long list anyway).
class FurthestFailure {
 public:
  static constexpr uint32_t kRoom = 32;

  void reset() noexcept {
    offset_ = 0;
    count_ = 0;
    noted_ = false;
  }
  void note(uint64_t offset, const TriedItem& item) noexcept {
    if (offset < offset_) [[likely]]
      return;
    note_here(offset, item);
  }

  bool noted() const noexcept { return noted_; }
  uint64_t offset() const noexcept { return offset_; }
  uint32_t size() const noexcept { return count_; }
  const TriedItem& operator[](uint32_t i) const noexcept { return items_[i]; }

 private:
  void note_here(uint64_t offset, const TriedItem& item) noexcept {
    if (offset > offset_ || !noted_) {
      offset_ = offset;
      count_ = 0;
      noted_ = true;
    }
    for (uint32_t i = 0; i < count_; ++i) {
      if (items_[i] == item) return;
    }
    if (count_ < kRoom) items_[count_++] = item;
  }

  uint64_t offset_ = 0;
  uint32_t count_ = 0;
  bool noted_ = false;
  TriedItem items_[kRoom];
};

}  // namespace ostrel::parser
