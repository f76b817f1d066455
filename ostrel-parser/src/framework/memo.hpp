// Per-thread parser state, the packrat memo table, the left-recursion guard and the depth limit.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <ostrel/nodes.hpp>

#include "framework/first.hpp"
#include "framework/furthest.hpp"
#include "framework/result.hpp"
#include "framework/trace.hpp"

namespace ostrel::parser {

// A memo key text, interned: rules compare and hash small numbers, never texts.
using RuleId = uint32_t;
RuleId intern_rule(std::string_view key);
std::string_view rule_key_text(RuleId id);

// The memo table: at most kBound entries, the oldest insertion forgotten first. A key is one word:
// rule id, byte offset and directive flag. Entries live in a ring of kBound places filled in turn, so
// the place of the oldest is always the next one to fill; buckets chain the places of the keys that
// hash alike, the newest first, so a lookup sees a key's latest store and evicting the oldest unlinks
// it from a chain of about one. A node of up to kInline bytes is held in its entry itself, so that a
// store allocates nothing; a larger one is held through an AnyNode.
class MemoTable {
 public:
  static constexpr uint32_t kBound = 4096;
  static constexpr size_t kInline = 32;

  struct Entry {
    alignas(8) unsigned char node[kInline];  // the node, or an AnyNode holding it
    void (*destroy)(void*) = nullptr;        // destroys what node holds; null: a failure marker
    NodeKind kind = NodeKind::Locate;
    bool boxed = false;  // node holds an AnyNode
    uint32_t lines = 0;
    uint64_t consumed = 0;

    bool failed() const noexcept { return destroy == nullptr; }
    // The node held when it is a T, else null.
    template <class T>
    const T* get_if() const noexcept {
      if (kind != kind_of_v<T> || failed()) return nullptr;
      if (boxed) return reinterpret_cast<const AnyNode*>(node)->get_if<T>();
      return reinterpret_cast<const T*>(node);
    }
  };

  MemoTable();
  MemoTable(const MemoTable&) = delete;
  MemoTable& operator=(const MemoTable&) = delete;
  ~MemoTable() { clear(); }

  // in_cut: parsing a text cut short of the whole (a pragma's line), whose results must not meet those
  // made on the whole text at the same offsets.
  static uint64_t key(RuleId id, uint64_t offset, bool in_directive, bool in_cut = false) noexcept {
    return (uint64_t{id} << 48) | (offset << 2) | (uint64_t{in_cut} << 1) | uint64_t{in_directive};
  }
  // The entry of key, or null.
  const Entry* lookup(uint64_t key) const noexcept {
    for (uint16_t i = heads_[bucket(key)]; i != kNil; i = next_[i]) {
      if (keys_[i] == key) return &entries_[i];
    }
    return nullptr;
  }
  template <class T>
  void store_node(uint64_t key, const T& node, uint64_t consumed, uint32_t lines) {
    Entry& e = insert(key);
    if constexpr (sizeof(T) <= kInline && alignof(T) <= 8) {
      ::new (static_cast<void*>(e.node)) T(node);
      e.destroy = [](void* p) { static_cast<T*>(p)->~T(); };
      e.boxed = false;
    } else {
      ::new (static_cast<void*>(e.node)) AnyNode(node);
      e.destroy = [](void* p) { static_cast<AnyNode*>(p)->~AnyNode(); };
      e.boxed = true;
    }
    e.kind = kind_of_v<T>;
    e.consumed = consumed;
    e.lines = lines;
  }
  // A node of any type, held through the AnyNode.
  void store_any(uint64_t key, AnyNode node, uint64_t consumed, uint32_t lines);
  void store_failure(uint64_t key) { insert(key); }
  void clear();
  // The places holding an entry (a key stored again holds one place per store until the older goes).
  uint32_t size() const noexcept { return live_; }

 private:
  static constexpr uint32_t kBuckets = 16384;  // a power of two, well above kBound
  static constexpr uint16_t kNil = 0xFFFF;
  static uint32_t bucket(uint64_t key) noexcept {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 50) & (kBuckets - 1);
  }
  // The place for a new entry of key, linked first in its bucket and holding nothing (a failure
  // marker); the oldest entry goes when the ring is full.
  Entry& insert(uint64_t key) {
    const uint16_t i = static_cast<uint16_t>(next_place_);
    next_place_ = (next_place_ + 1) & (kBound - 1);
    if (live_ == kBound) {
      evict(i);
    } else {
      ++live_;
    }
    uint16_t& head = heads_[bucket(key)];
    keys_[i] = key;
    next_[i] = head;
    head = i;
    return entries_[i];
  }
  void evict(uint16_t i) noexcept;
  static void release(Entry& e) noexcept {
    if (e.destroy) {
      e.destroy(e.node);
      e.destroy = nullptr;
    }
  }

  uint16_t heads_[kBuckets];
  uint64_t keys_[kBound];
  uint16_t next_[kBound];
  Entry entries_[kBound];
  uint32_t next_place_ = 0;  // the ring place the next insertion takes
  uint32_t live_ = 0;        // places in use: [next_place_ - live_, next_place_) in ring order
};

// Everything a parse keeps per thread, reached through parser_state().
struct ParserState {
  MemoTable memo;
  uint32_t in_directive = 0;   // IN_DIRECTIVE: above 0 while a directive is parsed
  uint32_t in_cut = 0;         // above 0 while a text cut short of the whole is parsed
  std::vector<int> versions;   // CURRENT_VERSION: keyword versions, the innermost last
  uintptr_t stack_limit = 0;   // deeper frames than this fail with TooDeep
  TraceSink* trace = nullptr;  // told of every rule entered, left or found in the memo
  FurthestFailure furthest;    // the furthest refusal of the current top-level parse
};

ParserState& init_parser_state();
inline thread_local ParserState* tls_parser_state = nullptr;
inline ParserState& parser_state() {
  ParserState* s = tls_parser_state;
  return s ? *s : init_parser_state();
}

// The directive depth.
inline void raise_directive() { ++parser_state().in_directive; }
inline void lower_directive() {
  uint32_t& d = parser_state().in_directive;
  if (d) --d;
}
inline bool in_directive() { return parser_state().in_directive > 0; }

// While it lives, the rules parse a span cut short of the whole text (its rest ends before the text
// does); their memo entries are kept apart from those made on the whole text.
class CutTextScope {
 public:
  CutTextScope() { ++parser_state().in_cut; }
  ~CutTextScope() { --parser_state().in_cut; }
  CutTextScope(const CutTextScope&) = delete;
  CutTextScope& operator=(const CutTextScope&) = delete;
};

inline uint64_t memo_key(const ParserState& st, RuleId id, uint64_t offset) noexcept {
  return MemoTable::key(id, offset, st.in_directive > 0, st.in_cut > 0);
}

// The bytes of stack that a parse leaves free; a rule entered with less fails with TooDeep.
inline constexpr uintptr_t kStackReserve = 256 * 1024;
// The failure of the depth limit: unrecoverable, so that it reaches the top at once.
Failure too_deep(const Span& s);
inline bool stack_exhausted(const ParserState& st) {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < st.stack_limit;
}

// Tell the trace sink of a lookup (a hit, or the entry into the body) and of the body's result.
void trace_lookup(ParserState& st, RuleId id, const Span& s, const MemoTable::Entry* hit);
void trace_leave(ParserState& st, RuleId id, const Span& s, uint64_t end, const Failure* failure);

// The memo protocol around a rule body, once its first byte has been admitted.
template <class T, class F>
PResult<T> memo_protocol(RuleId id, Span s, F&& body) {
  ParserState& st = parser_state();
  if (stack_exhausted(st)) return too_deep(s);
  const MemoTable::Entry* hit = st.memo.lookup(memo_key(st, id, s.offset));
  if (hit && !hit->failed() && hit->consumed > s.rest.size()) hit = nullptr;  // stored for another text
  if (st.trace) [[unlikely]]
    trace_lookup(st, id, s, hit);
  if (hit) {
    if (hit->failed()) return fail(s, EntryKind::Refused);
    Span r = s.after(hit->consumed, hit->lines);
    if (const T* n = hit->get_if<T>()) return PResult<T>(r, *n);
    return fail(r, EntryKind::Refused);
  }
  PResult<T> q = body(s);
  if (st.trace) [[unlikely]]
    trace_leave(st, id, s, q.ok() ? q.rest().offset : 0, q.ok() ? nullptr : &q.failure());
  if (q.ok()) {
    st.memo.store_node(memo_key(st, id, s.offset), q.node(), q.rest().offset - s.offset,
                       q.rest().line - s.line);
  } else if (q.failure().status != Status::Unrecoverable) {
    // The depth limit is never stored: read back, it would come back recoverable and the parse would
    // go on elsewhere.
    st.memo.store_failure(memo_key(st, id, s.offset));
  }
  return q;
}

// The failure of a rule whose first-byte set refuses the byte at s: at its input, where the full
// attempt's first entry would have been. It stands for the tokens the body would have refused there,
// so the rule is noted as tried at s.
inline Failure first_byte_refusal(RuleId id, const Span& s) {
  parser_state().furthest.note(s.offset, TriedItem::rule(id));
  return fail(s, EntryKind::NoAlternative);
}
// A first-byte refusal while a failed parse runs again to collect what it tried: the body runs, so that
// the tokens it tries stand in the set. The rule stands in for them by its name where they are many
// (an operator, a module item) or where its body noted nothing there (a rule of character-level
// parts). The result is the refusal all the same.
template <class F>
Failure collect_first_byte_refusal(RuleId id, const Span& s, F& body) {
  constexpr uint32_t kMostTokens = 4;
  FurthestFailure& f = parser_state().furthest;
  if (!f.first_expansion(s.offset, id)) {
    // Elsewhere than the target nothing it tries counts; at the target it was noted already, or its id
    // lies past the record's room and it stands by its name.
    if (id >= FurthestFailure::kRules) f.note(s.offset, TriedItem::rule(id));
    return fail(s, EntryKind::NoAlternative);
  }
  const uint64_t notes = f.notes();
  const uint32_t items = f.size();
  (void)body(s);
  if (f.notes() == notes || f.size() - items > kMostTokens) {
    f.truncate(items);
    f.note(s.offset, TriedItem::rule(id));
  }
  return fail(s, EntryKind::NoAlternative);
}
// In the checking build: stops the program when a rule refused by its first-byte set would have
// succeeded, or failed further on, at s.
void check_first_byte_refusal(RuleId id, const Span& s, bool succeeded, const Failure* failure);

// The memo protocol around a rule body: refused at once where the first byte is not in `first`,
// otherwise looked up, parsed and stored.
template <class T, class F>
PResult<T> memoized(RuleId id, Span s, F&& body, const FirstSet& first = FirstSet::any()) {
  if (!first.admits(s)) {
    // A failed parse run again to collect what it tried: the first run has checked this refusal.
    if (parser_state().furthest.collecting()) [[unlikely]]
      return collect_first_byte_refusal(id, s, body);
#ifdef OSTREL_CHECK_FIRST
    // The body alone, without the rule's own lookup and store, so that the check changes no entry of
    // this rule (the rules it calls store as they always do) nor the furthest refusal.
    const FurthestFailure furthest = parser_state().furthest;
    PResult<T> full = body(s);
    parser_state().furthest = furthest;
    check_first_byte_refusal(id, s, full.ok(), full.ok() ? nullptr : &full.failure());
#endif
    return first_byte_refusal(id, s);
  }
  return memo_protocol<T>(id, s, std::forward<F>(body));
}

// The memo protocol with the left-recursion guard (flag `slot` of the span's record) between lookup
// and body.
template <class T, class F>
PResult<T> guarded(RuleId id, uint32_t slot, Span s, F&& body, const FirstSet& first = FirstSet::any()) {
  return memoized<T>(
      id, s,
      [&](Span in) -> PResult<T> {
        Span t = in;
        if (t.info.position != in.position()) {
          t.info.clear();
          t.info.position = in.position();
        }
        if (t.info.test(slot)) return fail(in, EntryKind::Refused);
        t.info.set(slot);
        return body(t);
      },
      first);
}

}  // namespace ostrel::parser
