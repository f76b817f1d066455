// Per-thread parser state, the packrat memo table, the left-recursion guard and the depth limit.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/result.hpp"
#include "framework/trace.hpp"
#include "nodes.hpp"

namespace ostrel::parser {

// A memo key text, interned: rules compare and hash small numbers, never texts.
using RuleId = uint32_t;
RuleId intern_rule(std::string_view key);
std::string_view rule_key_text(RuleId id);

// What a lookup found.
struct MemoHit {
  enum State : uint8_t { Miss, Failed, Node };
  State state = Miss;
  const AnyNode* node = nullptr;
  uint64_t consumed = 0;
  uint32_t lines = 0;
};

// The memo table: at most kBound entries, the oldest insertion forgotten first. A key is one word:
// rule id, byte offset and directive flag. Open addressing keeps a lookup to a probe or two.
class MemoTable {
 public:
  static constexpr uint32_t kBound = 1024;

  MemoTable();
  MemoTable(const MemoTable&) = delete;
  MemoTable& operator=(const MemoTable&) = delete;

  // in_cut: parsing a text cut short of the whole (a pragma's line), whose results must not meet those
  // made on the whole text at the same offsets.
  static uint64_t key(RuleId id, uint64_t offset, bool in_directive, bool in_cut = false) noexcept {
    return (uint64_t{id} << 48) | (offset << 2) | (uint64_t{in_cut} << 1) | uint64_t{in_directive};
  }
  MemoHit lookup(uint64_t key) const noexcept {
    for (uint32_t i = home(key);; i = (i + 1) & (kSlots - 1)) {
      const Slot& slot = slots_[i];
      if (slot.key == key) {
        if (!slot.node.holds_value()) return MemoHit{MemoHit::Failed};
        return MemoHit{MemoHit::Node, &slot.node, slot.consumed, slot.lines};
      }
      if (slot.key == kEmpty) return MemoHit{};
    }
  }
  void store_node(uint64_t key, AnyNode node, uint64_t consumed, uint32_t lines);
  void store_failure(uint64_t key);
  void clear();
  uint32_t size() const noexcept { return live_; }

 private:
  static constexpr uint32_t kSlots = 4096;  // a power of two, well above kBound
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  struct Slot {
    uint64_t key = kEmpty;
    AnyNode node;  // holding no node: the failure marker
    uint64_t consumed = 0;
    uint32_t lines = 0;
  };
  static uint32_t home(uint64_t key) noexcept {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 52) & (kSlots - 1);
  }
  void insert(uint64_t key, AnyNode&& node, uint64_t consumed, uint32_t lines);
  void erase(uint64_t key) noexcept;

  std::vector<Slot> slots_;
  std::vector<uint64_t> order_;  // ring of inserted keys, oldest at head_
  uint32_t head_ = 0;
  uint32_t recorded_ = 0;
  uint32_t live_ = 0;
};

// Everything a parse keeps per thread, reached through parser_state().
struct ParserState {
  MemoTable memo;
  uint32_t in_directive = 0;              // IN_DIRECTIVE: above 0 while a directive is parsed
  uint32_t in_cut = 0;                    // above 0 while a text cut short of the whole is parsed
  std::vector<int> versions;              // CURRENT_VERSION: keyword versions, the innermost last
  std::vector<int16_t> guard_index;       // GuardIndexTable: by rule id, -1 while unassigned
  uint32_t guard_count = 0;
  uintptr_t stack_limit = 0;              // deeper frames than this fail with TooDeep
  TraceSink* trace = nullptr;             // told of every rule entered, left or found in the memo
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

// The guard's index of a guarded rule on this thread, handed out on first use; at most 128.
uint32_t assign_guard_index(RuleId id);
inline uint32_t guard_index(RuleId id) {
  const std::vector<int16_t>& table = parser_state().guard_index;
  if (id < table.size() && table[id] >= 0) return static_cast<uint32_t>(table[id]);
  return assign_guard_index(id);
}

// The bytes of stack that a parse leaves free; a rule entered with less fails with TooDeep.
inline constexpr uintptr_t kStackReserve = 256 * 1024;
// The failure of the depth limit: unrecoverable, so that it reaches the top at once.
Failure too_deep(const Span& s);
// Stores what a rule body gave, under the key made now.
void store_failure(ParserState& st, RuleId id, const Span& s, const Failure& f);
inline bool stack_exhausted(const ParserState& st) {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < st.stack_limit;
}

// The memo protocol around a rule body.
template <class T, class F>
PResult<T> memoized(RuleId id, Span s, F&& body) {
  ParserState& st = parser_state();
  if (stack_exhausted(st)) return too_deep(s);
  MemoHit hit = st.memo.lookup(memo_key(st, id, s.offset));
  if (hit.state == MemoHit::Node && hit.consumed > s.rest.size()) hit.state = MemoHit::Miss;  // another text
  if (st.trace) [[unlikely]] {
    if (hit.state == MemoHit::Miss) {
      st.trace->enter(id, s.offset);
    } else {
      st.trace->hit(id, s.offset, hit.state == MemoHit::Node, hit.consumed);
    }
  }
  if (hit.state == MemoHit::Node) {
    Span r = s.after(hit.consumed, hit.lines);
    if (const T* n = hit.node->get_if<T>()) return PResult<T>(r, *n);
    return fail(r, EntryKind::Refused);
  }
  if (hit.state == MemoHit::Failed) return fail(s, EntryKind::Refused);
  PResult<T> q = body(s);
  if (st.trace) [[unlikely]] {
    if (q.ok()) {
      st.trace->leave_ok(id, s.offset, q.rest().offset - s.offset);
    } else {
      st.trace->leave_fail(id, s.offset, q.failure().report.first_offset());
    }
  }
  if (q.ok()) {
    st.memo.store_node(memo_key(st, id, s.offset), AnyNode(q.node()),
                       q.rest().offset - s.offset, q.rest().line - s.line);
  } else {
    store_failure(st, id, s, q.failure());
  }
  return q;
}

// The memo protocol with the left-recursion guard between lookup and body.
template <class T, class F>
PResult<T> guarded(RuleId id, Span s, F&& body) {
  const uint32_t gi = guard_index(id);
  return memoized<T>(id, s, [&](Span in) -> PResult<T> {
    Span t = in;
    if (t.info.position != in.position()) {
      t.info.clear();
      t.info.position = in.position();
    }
    if (t.info.test(gi)) return fail(in, EntryKind::Refused);
    t.info.set(gi);
    return body(t);
  });
}

// What a rule that a later part of the grammar builds gives meanwhile.
Failure pending_rule(const Span& s);

}  // namespace ostrel::parser
