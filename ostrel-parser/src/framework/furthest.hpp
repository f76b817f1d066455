// The furthest failure of a parse: where a token was last tried and refused, and what was tried there.
#pragma once

#include <bitset>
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

// Whether the rule of that id may stand for the tokens its body tries: it has a name that a user reads
// (framework/expected_names.cpp).
bool stands_by_name(uint32_t rule);
// Whether an item closes what is open (")", "]", "}", "*)", an end keyword): it is kept where a rule
// stands for what it tried, since it belongs to what is open around the rule.
bool closes(const TriedItem& item);
// Whether the rule of that id reads one identifier (its memo key ends in "identifier").
bool reads_as_identifier(uint32_t rule);

// The furthest byte offset at which a token was refused during the current top-level parse, and what
// was tried there. A parse only finds the offset: noting a refusal that lies behind it, or at it, is one
// compare, and a refusal further on moves it. Only when the parse has failed is it run again to collect
// the set of what was tried at that offset (collect_at): the second run gives the same refusals, since
// a parse's results depend on its input alone. Items past the set's room are dropped (a position where
// this many different things are tried gives a long list anyway).
class FurthestFailure {
 public:
  static constexpr uint32_t kRoom = 64;
  static constexpr uint32_t kRules = 4096;  // rule ids above this are noted by name, not expanded

  // A new top-level parse: forgets the offset, unless the parse is a run that collects.
  void start() noexcept {
    if (collecting_) {
      count_ = 0;
    } else {
      *this = FurthestFailure();
    }
  }
  void note(uint64_t offset, const TriedItem& item) noexcept {
    if (offset < bar_) [[likely]]
      return;
    note_here(offset, item);
  }
  // Makes the next run of the parse collect what it tries at target, the furthest offset of its last
  // run; stop() ends that.
  void collect_at(uint64_t target) noexcept {
    *this = FurthestFailure();
    offset_ = bar_ = target;
    noted_ = collecting_ = true;
  }
  // While collecting: true the first time a rule refused by its first byte at the target is to run its
  // body there, false after (what it tries there is noted already). Without this a refusal would unfold
  // every rule below it again at each call, since such refusals are not stored.
  bool first_expansion(uint64_t offset, uint32_t rule) noexcept {
    if (offset != offset_ || rule >= kRules || expanded_[rule]) return false;
    expanded_[rule] = true;
    return true;
  }
  // While collecting: true the first time the rule of that id runs its body at the target, false
  // after. A rule met there again gives what it gave the first time, whether the memo table still
  // holds its result or its body runs again.
  bool first_run(uint32_t rule) noexcept {
    if (rule >= kRules || ran_[rule]) return rule >= kRules;
    ran_[rule] = true;
    return true;
  }
  void stop() noexcept { collecting_ = false; }

  // The recovery point being parsed: the start of the innermost item of a list that error recovery
  // resynchronises in (a module item, a statement, a port), kNoItem outside every one, and whether the
  // item is one of a comma-separated list. A refusal that moves the furthest offset keeps the one in
  // force then, so that a repair may skip the whole item around the failure.
  static constexpr uint64_t kNoItem = ~uint64_t{0};
  struct Item {
    uint64_t start = kNoItem;
    bool in_list = false;
  };
  Item item() const noexcept { return item_; }
  void set_item(Item item) noexcept { item_ = item; }
  // The recovery point in force when the furthest refusal was first noted.
  Item item_at_furthest() const noexcept { return item_at_; }
  // While collecting: a rule met again at the target, whose refusals were noted when it first ran there
  // (a memo hit, or a refusal by its first byte already unfolded). Where it has stood for them by its
  // name since, and they may be gone from the set, or where it reads as an identifier, it is noted again.
  void note_known(uint64_t offset, uint32_t rule) {
    if (!collecting_ || offset != offset_) return;
    ++notes_;
    if (rule < kRules && (stood_[rule] || reads_as_identifier(rule)))
      note_here(offset, TriedItem::rule(rule));
  }

  // The refusals of one part of a parse apart from those before it, so that a recovering parse can give
  // a part's result again with the effect its refusals have: the furthest offset among them and the
  // recovery point in force where it was first noted (not while collecting). open_scope starts the
  // part with nothing noted and gives what was noted before it; close_scope gives the part's own
  // notes and leaves what the two together give, as if the part's refusals had been noted in turn.
  struct Notes {
    bool noted = false;
    uint64_t offset = 0;
    Item at;
  };
  Notes open_scope() noexcept {
    const Notes before{noted_, offset_, item_at_};
    noted_ = false;
    offset_ = bar_ = 0;
    return before;
  }
  Notes close_scope(const Notes& before) noexcept {
    const Notes part{noted_, offset_, item_at_};
    noted_ = false;
    offset_ = bar_ = 0;
    add(before);
    add(part);
    return part;
  }
  // Notes the furthest refusal of a part again, as noting the part's refusals would.
  void add(const Notes& n) noexcept {
    if (n.noted && (!noted_ || n.offset > offset_)) {
      noted_ = true;
      offset_ = n.offset;
      bar_ = n.offset + 1;
      item_at_ = n.at;
    }
  }

  bool collecting() const noexcept { return collecting_; }
  // The refusals noted at the target so far while collecting, each noted one counted.
  uint64_t notes() const noexcept { return notes_; }
  bool noted() const noexcept { return noted_; }
  // Forgets the items collected after the first n.
  void truncate(uint32_t n) noexcept {
    if (n < count_) count_ = n;
  }
  // Makes the rule of that id stand for the items collected after the first n, where they are more
  // than a few and it has a name to show; the items that close what is open stay.
  void stand_for(uint32_t n, uint32_t rule) {
    constexpr uint32_t kMostTokens = 4;
    if (count_ <= n + kMostTokens || !stands_by_name(rule)) return;
    uint32_t kept = n;
    for (uint32_t i = n; i < count_; ++i) {
      if (closes(items_[i])) items_[kept++] = items_[i];
    }
    count_ = kept;
    note_stand_in(rule);
  }
  // Notes the rule of that id as standing for what it tried at the target.
  void note_stand_in(uint32_t rule) {
    if (rule < kRules) stood_[rule] = true;
    note_here(offset_, TriedItem::rule(rule));
  }
  uint64_t offset() const noexcept { return offset_; }
  uint32_t size() const noexcept { return count_; }
  const TriedItem& operator[](uint32_t i) const noexcept { return items_[i]; }

 private:
  void note_here(uint64_t offset, const TriedItem& item) noexcept {
    if (!collecting_) {
      item_at_ = item_;
      offset_ = offset;
      bar_ = offset + 1;
      noted_ = true;
      return;
    }
    if (offset != offset_) return;  // past the target: not the same parse
    ++notes_;
    for (uint32_t i = 0; i < count_; ++i) {
      if (items_[i] == item) return;
    }
    if (count_ < kRoom) items_[count_++] = item;
  }

  uint64_t offset_ = 0;
  Item item_;
  Item item_at_;
  uint64_t bar_ = 0;  // the least offset that note_here must see
  uint64_t notes_ = 0;
  uint32_t count_ = 0;
  bool noted_ = false;
  bool collecting_ = false;
  TriedItem items_[kRoom];
  std::bitset<kRules> expanded_;  // the rules whose bodies ran at the target while collecting
  std::bitset<kRules> stood_;     // the rules that stand by their names for what they tried there
  std::bitset<kRules> ran_;       // the rules whose bodies ran at the target after their first byte
};

}  // namespace ostrel::parser
