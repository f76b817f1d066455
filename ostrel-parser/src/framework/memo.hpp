// Per-thread parser state, the packrat memo table, the left-recursion guard and the depth limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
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

// The rules listed in unstored_rules.txt: their results are not asked for again at the same position
// in real code, so their calls run the body with no lookup and no store. The memo being a cache, that
// changes no result. Indexed by rule id (ids stay below 2^16: they fill the top bits of a memo key);
// an entry is written once, when its id is made, before the id is handed out.
namespace detail {
extern uint8_t rule_unstored[1u << 16];
}
inline bool rule_results_stored(RuleId id) noexcept { return detail::rule_unstored[id & 0xFFFF] == 0; }

// The bound of every memo table the program makes: a power of two from 1 to 2^20, fixed when it is
// built (OSTREL_MEMO_BOUND).
uint32_t memo_bound() noexcept;

// What a stored result depends on beyond its key: the guard slots that its evaluation tested at its
// own position (`reads`), and the flags it found there (`flags`, within reads). It serves exactly the
// calls whose flags agree on reads; most results test none and serve every call.
struct GuardDependence {
  GuardSet reads;
  GuardSet flags;

  bool serves(const GuardSet& active) const noexcept { return (active & reads) == flags; }
  bool operator==(const GuardDependence& o) const noexcept { return reads == o.reads && flags == o.flags; }
};

// The memo table: at most bound() entries, the oldest insertion forgotten first. A key is one word:
// rule id, byte offset and directive flag; an entry serves a lookup when its key is equal and its
// guard dependence serves the lookup's flags. Entries live in a ring of bound() places filled in turn,
// so the place of the oldest is always the next one to fill; buckets chain the places of the keys that
// hash alike, the newest first, so a lookup sees a key's latest store and evicting the oldest unlinks
// it from a chain of about one. A node of up to kInline bytes is held in its entry itself, so that a
// store allocates nothing; a larger one is held through an AnyNode. A failure is held with its
// report's innermost entry, count and status, so that reading it back gives what the body gave. An
// entry names its guard dependence by a 16-bit id into the table's own list of them (0: none, the
// common case), which keeps entries small.
class MemoTable {
 public:
  // The build's bound is at most 2^20; a table widened for deep input holds up to 2^22 entries.
  static constexpr uint32_t kMaxBound = uint32_t{1} << 22;
  static constexpr size_t kInline = 32;
  // The ids of guard dependences: 0 is the empty one, which serves every call.
  static constexpr uint32_t kMaxDependences = 0xFFFF;

  // A failure as it is held: its report but for the outer entries, which only a reader of whole
  // reports keeps (then in a list of their own).
  struct HeldFailure {
    uint64_t offset;
    uint32_t line;
    uint32_t size;
    EntryKind kind;
    char expected;
    Status status;
    std::vector<ErrorEntry>* outer;
  };

  struct Entry {
    // The tag's low bits are the node's kind, its top bit says node holds an AnyNode; kFailure: a
    // failure.
    static constexpr uint16_t kBoxed = 0x8000;
    static constexpr uint16_t kFailure = 0xFFFF;

    alignas(8) unsigned char node[kInline];  // the node, an AnyNode holding it, or a HeldFailure
    void (*destroy)(void*) = nullptr;        // destroys what node holds, where that needs it
    uint64_t consumed = 0;
    uint32_t lines = 0;
    uint16_t tag = kFailure;
    uint16_t guard = 0;  // the id of the guard dependence

    bool failed() const noexcept { return tag == kFailure; }
    // The node held when it is a T, else null.
    template <class T>
    const T* get_if() const noexcept {
      if ((tag & ~kBoxed) != static_cast<uint16_t>(kind_of_v<T>)) return nullptr;
      if (tag & kBoxed) return reinterpret_cast<const AnyNode*>(node)->get_if<T>();
      return reinterpret_cast<const T*>(node);
    }
    // The failure held, as the body gave it.
    Failure held_failure() const {
      const auto& h = *reinterpret_cast<const HeldFailure*>(node);
      ErrorEntry first{};
      first.span.offset = h.offset;
      first.span.line = h.line;
      first.kind = h.kind;
      first.expected = h.expected;
      return Failure{h.status,
                     ErrorReport(first, h.size, h.outer ? ErrorReport::copy_outer(*h.outer) : nullptr)};
    }
  };

  explicit MemoTable(uint32_t bound = memo_bound());
  MemoTable(const MemoTable&) = delete;
  MemoTable& operator=(const MemoTable&) = delete;
  ~MemoTable() { clear(); }

  uint32_t bound() const noexcept { return bound_; }
  // The ring place of an entry, and the place the next store takes.
  uint32_t place_of(const Entry* e) const noexcept { return static_cast<uint32_t>(e - entries_.get()); }
  uint32_t next_place() const noexcept { return next_place_; }

  // in_cut: parsing a text cut short of the whole (a pragma's line), whose results must not meet those
  // made on the whole text at the same offsets.
  static uint64_t key(RuleId id, uint64_t offset, bool in_directive, bool in_cut = false) noexcept {
    return (uint64_t{id} << 48) | (offset << 2) | (uint64_t{in_cut} << 1) | uint64_t{in_directive};
  }
  // The latest entry of key that serves a call with the flags active, or null.
  const Entry* lookup(uint64_t key, const GuardSet& active = {}) const noexcept {
    for (uint32_t i = heads_[bucket(key)]; i != kNil; i = next_[i]) {
      if (keys_[i] == key && (entries_[i].guard == 0 || dependences_[entries_[i].guard].serves(active))) {
        return &entries_[i];
      }
    }
    return nullptr;
  }
  // The guard dependence of id, and the id of d (made when new). Running out of ids forgets every
  // entry: the table is a cache, so that changes no result.
  const GuardDependence& dependence(uint16_t id) const noexcept { return dependences_[id]; }
  uint16_t dependence_id(const GuardDependence& d) {
    const size_t mask = dependence_slots_.size() - 1;
    for (size_t k = hash_dependence(d) & mask;; k = (k + 1) & mask) {
      const uint16_t id = dependence_slots_[k];
      if (id == 0) return new_dependence(d);
      if (dependences_[id] == d) return id;
    }
  }

  template <class T>
  void store_node(uint64_t key, const T& node, uint64_t consumed, uint32_t lines, uint16_t guard = 0) {
    static_assert(static_cast<uint16_t>(kind_of_v<T>) < (Entry::kFailure & ~Entry::kBoxed));
    Entry& e = insert(key, guard);
    if constexpr (sizeof(T) <= kInline && alignof(T) <= 8) {
      ::new (static_cast<void*>(e.node)) T(node);
      e.destroy = [](void* p) { static_cast<T*>(p)->~T(); };
      e.tag = static_cast<uint16_t>(kind_of_v<T>);
    } else {
      ::new (static_cast<void*>(e.node)) AnyNode(node);
      e.destroy = [](void* p) { static_cast<AnyNode*>(p)->~AnyNode(); };
      e.tag = static_cast<uint16_t>(kind_of_v<T>) | Entry::kBoxed;
    }
    e.consumed = consumed;
    e.lines = lines;
  }
  // A node of any type, held through the AnyNode.
  void store_any(uint64_t key, AnyNode node, uint64_t consumed, uint32_t lines, uint16_t guard = 0);
  void store_failure(uint64_t key, const Failure& f = fail(Span{}, EntryKind::Refused), uint16_t guard = 0) {
    Entry& e = insert(key, guard);
    const ErrorEntry& first = f.report.front();
    ::new (static_cast<void*>(e.node))
        HeldFailure{f.report.first_offset(), first.span.line, f.report.size(), first.kind,
                    first.expected,          f.status,        nullptr};
    if (f.report.outer()) [[unlikely]]
      hold_outer(e, *f.report.outer());
  }
  void clear();
  // Forgets every entry and holds up to bound from now on (a power of two from 1 to kMaxBound).
  void rebound(uint32_t bound);
  // Changes with each clear: what a rule keeps about the text beside the table holds for one
  // generation.
  uint64_t generation() const noexcept { return generation_; }
  // The places holding an entry (a key stored again holds one place per store until the older goes).
  uint32_t size() const noexcept { return live_; }

 private:
  static constexpr uint32_t kNil = 0xFFFFFFFF;
  uint32_t bucket(uint64_t key) const noexcept {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> bucket_shift_);
  }
  static size_t hash_dependence(const GuardDependence& d) noexcept {
    const uint64_t x = d.reads.bits[0] ^ d.reads.bits[1] * 0xC2B2AE3D27D4EB4Full ^
                       d.flags.bits[0] * 0x165667B19E3779F9ull ^ d.flags.bits[1] * 0x27D4EB2F165667C5ull;
    return static_cast<size_t>((x * 0x9E3779B97F4A7C15ull) >> 40);
  }
  uint16_t new_dependence(const GuardDependence& d);
  // Gives a held failure a copy of its report's outer entries.
  static void hold_outer(Entry& e, const std::vector<ErrorEntry>& outer);
  // The place for a new entry of key, linked first in its bucket and holding an empty failure; the
  // oldest entry goes when the ring is full.
  Entry& insert(uint64_t key, uint16_t guard) {
    const uint32_t i = next_place_;
    next_place_ = (next_place_ + 1) & (bound_ - 1);
    if (live_ == bound_) {
      evict(i);
      // The next insertion evicts the next place: its bucket's head, read at random, is fetched now,
      // while the rules run in between.
      __builtin_prefetch(&heads_[bucket(keys_[next_place_])]);
    } else {
      ++live_;
    }
    uint32_t& head = heads_[bucket(key)];
    keys_[i] = key;
    next_[i] = head;
    head = i;
    Entry& e = entries_[i];
    e.guard = guard;
    e.tag = Entry::kFailure;
    return e;
  }
  void evict(uint32_t i) noexcept;
  static void release(Entry& e) noexcept {
    if (e.destroy) {
      e.destroy(e.node);
      e.destroy = nullptr;
    }
  }

  uint32_t bound_;
  uint32_t bucket_shift_;  // 64 less the bits of the bucket count, a power of two above the bound
  std::unique_ptr<uint32_t[]> heads_;
  std::unique_ptr<uint64_t[]> keys_;
  std::unique_ptr<uint32_t[]> next_;
  std::unique_ptr<Entry[]> entries_;
  uint32_t next_place_ = 0;  // the ring place the next insertion takes
  uint32_t live_ = 0;        // places in use: [next_place_ - live_, next_place_) in ring order
  uint64_t generation_ = 1;  // counts the clears
  std::vector<GuardDependence> dependences_;  // by id; [0] is the empty one
  std::vector<uint16_t> dependence_slots_;    // open addressing over dependences_: ids, 0 for none
};

struct RecoveryTable;

// The thread's keyword versions, the innermost last (CURRENT_VERSION): apart from the parser state, so
// that a thread that only hands its versions on to a parse-stack thread makes no memo table.
std::vector<int>& thread_versions() noexcept;

// Everything a parse keeps per thread, reached through parser_state().
struct ParserState {
  MemoTable memo;
  uint32_t in_directive = 0;  // IN_DIRECTIVE: above 0 while a directive is parsed
  uint32_t in_cut = 0;        // above 0 while a text cut short of the whole is parsed
  std::vector<int>& versions = thread_versions();
  uintptr_t stack_limit = 0;  // deeper frames than this fail with TooDeep
  uintptr_t stack_top = 0;    // the highest address of this thread's stack
  // A rule entered deeper than this widens the memo table first (deepen_memo); never below stack_limit.
  uintptr_t memo_mark = 0;
  TraceSink* trace = nullptr;  // the caller's trace (TraceScope)
  // Told of every rule entered, left or found in the memo: the trace, or while a failed parse runs
  // again to collect what it tried, the collector, which tells the trace in turn. The memo protocol
  // tests this one pointer for both, so that the parse that neither traces nor collects pays one test.
  TraceSink* events = nullptr;
  FurthestFailure furthest;  // the furthest refusal of the current top-level parse
  // The guard slots tested at reads_at so far by the innermost memoised rule running and what it
  // called there: what its result depends on besides its key.
  GuardSet reads;
  const char* reads_at = nullptr;
  // The repairs of a recovering parse (framework/recovery.hpp); null in the strict parse, whose token
  // functions then test nothing else.
  const RecoveryTable* recovery = nullptr;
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

// Past this much stack in use (from the top of the thread's stack), the memo table widens: twice the build's
// bound for each doubling of the depth. A nesting asks again, from each form that reads it, for results
// stored all the way down and back up the nesting; a table of a fixed bound forgets them once the
// nesting stores more than it holds, and each level past that point parses the rest of the nesting
// again: work quadratic in the depth. Sized by the depth, the table holds them, at a cost only deep
// input pays: the frames of real files stay well above the first mark. The mark is the stack a nesting
// takes by the time it outgrows the build's bound, so it follows the size of the rules' frames.
inline constexpr uintptr_t kMemoWideningDepth = 192 * 1024;
// Widens the memo table to what a frame at this depth needs and moves memo_mark deeper; a widened
// table forgets what it held, which as a cache changes no result.
void deepen_memo(ParserState& st);
// Gives the memo table the build's bound again, empty, and the mark that goes with it: at the start
// of each parse, so that one deep file leaves no wide table to the files after it.
void reset_memo(ParserState& st);

// Tell the trace sink of a lookup (a hit, or the entry into the body) and of the body's result.
// The hit given back is the one to take: a recovering parse may refuse one (recovery.hpp), which the
// rule then parses, as if the entry were gone.
const MemoTable::Entry* trace_lookup(ParserState& st, RuleId id, const Span& s, const MemoTable::Entry* hit);
void trace_leave(ParserState& st, RuleId id, const Span& s, uint64_t end, const Failure* failure);

// While it lives, the guard slots tested are those of a rule body running at position at; when it
// ends, they count for the enclosing body too where that runs at the same position.
class GuardReads {
 public:
  GuardReads(ParserState& st, const char* at) noexcept : st_(st), outer_(st.reads), outer_at_(st.reads_at) {
    st.reads = {};
    st.reads_at = at;
  }
  ~GuardReads() {
    if (outer_at_ == st_.reads_at) outer_ |= st_.reads;
    st_.reads = outer_;
    st_.reads_at = outer_at_;
  }
  GuardReads(const GuardReads&) = delete;
  GuardReads& operator=(const GuardReads&) = delete;
  // The slots tested so far.
  const GuardSet& reads() const noexcept { return st_.reads; }

 private:
  ParserState& st_;
  GuardSet outer_;
  const char* outer_at_;
};

// The guard flag `slot` at s, as a rule body that depends on it reads it: set where a guarded rule
// runs at s, and counted as a read of what the memoised rule around it at s depends on.
inline bool read_guard_flag(const Span& s, uint32_t slot) noexcept {
  ParserState& st = parser_state();
  if (st.reads_at == s.position()) st.reads.set(slot);
  return s.info.position == s.position() && s.info.test(slot);
}

// The parts of memo_protocol, each returning one named result or a call's, so that the result is built
// in the caller's place: a function whose returns differ gets no named return value optimisation, and
// moves its result out once more.
template <class T, class F>
PResult<T> unstored_call(ParserState& st, RuleId id, const Span& s, F& body) {
  // What the body tests of the guard is read by the memoised rule around it at the same position.
  if (st.events) [[unlikely]]
    trace_lookup(st, id, s, nullptr);
  PResult<T> q = body(s);
  if (st.events) [[unlikely]]
    trace_leave(st, id, s, q.ok() ? q.rest().offset : 0, q.ok() ? nullptr : &q.failure());
  if (q.ok()) q.set_rest_info(s.info);
  return q;
}

template <class T>
PResult<T> memo_hit(ParserState& st, const Span& s, const MemoTable::Entry* hit) {
  if (hit->guard && st.reads_at == s.position()) st.reads |= st.memo.dependence(hit->guard).reads;
  if (hit->failed()) return hit->held_failure();
  const Span r = s.after(hit->consumed, hit->lines);
  if (const T* n = hit->get_if<T>()) return PResult<T>(r, *n);
  return fail(r, EntryKind::Refused);
}

template <class T, class F>
PResult<T> stored_call(ParserState& st, RuleId id, uint64_t key, const Span& s, const GuardSet& active,
                       F& body) {
  GuardSet reads;
  PResult<T> q = [&] {
    GuardReads scope(st, s.position());
    PResult<T> r = body(s);
    reads = scope.reads();
    return r;
  }();
  const uint16_t guard = reads.none() ? 0 : st.memo.dependence_id(GuardDependence{reads, active & reads});
  if (st.events) [[unlikely]]
    trace_leave(st, id, s, q.ok() ? q.rest().offset : 0, q.ok() ? nullptr : &q.failure());
  if (q.ok()) {
    q.set_rest_info(s.info);
    st.memo.store_node(key, q.node(), q.rest().offset - s.offset, q.rest().line - s.line, guard);
  } else if (q.failure().status != Status::Unrecoverable) {
    // The depth limit is never stored: it depends on the stack the call was made on, not on the input.
    st.memo.store_failure(key, q.failure(), guard);
  }
  return q;
}

// The memo protocol around a rule body, once its first byte has been admitted. The result depends on
// the span's position, the directive and cut flags, and the guard flags active there that the body
// tests, itself or through what it calls at that position: the entry keeps that dependence, and serves
// only calls that agree with it. So the table's size, or what it still holds, never changes a result:
// a hit gives what the body would give, a failure with its report, the remaining span with the
// caller's guard record.
// Inline in every rule, as memoized is: two calls fewer per rule entered, and one frame for the three.
template <class T, class F>
[[gnu::always_inline]] inline PResult<T> memo_protocol(RuleId id, const Span& s, F&& body) {
  ParserState& st = parser_state();
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < st.memo_mark) [[unlikely]] {
    if (stack_exhausted(st)) return too_deep(s);
    deepen_memo(st);
  }
  if (!rule_results_stored(id)) return unstored_call<T>(st, id, s, body);
  const GuardSet active = s.active_flags();
  // The body leaves the directive and cut flags as it found them: the key it is stored under is this one.
  const uint64_t key = memo_key(st, id, s.offset);
  const MemoTable::Entry* hit = st.memo.lookup(key, active);
  if (hit && !hit->failed() && hit->consumed > s.rest.size()) hit = nullptr;  // stored for another text
  if (st.events) [[unlikely]]
    hit = trace_lookup(st, id, s, hit);
  if (hit) return memo_hit<T>(st, s, hit);
  return stored_call<T>(st, id, key, s, active, body);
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
// parts). A rule without a name to show keeps the tokens it tried. The result is the refusal all the
// same.
template <class F>
Failure collect_first_byte_refusal(RuleId id, const Span& s, F& body) {
  FurthestFailure& f = parser_state().furthest;
  if (!f.first_expansion(s.offset, id)) {
    // Elsewhere than the target nothing it tries counts; at the target it was noted already, or its id
    // lies past the record's room and it stands by its name.
    if (id >= FurthestFailure::kRules) {
      f.note(s.offset, TriedItem::rule(id));
    } else {
      f.note_known(s.offset, id);
    }
    return fail(s, EntryKind::NoAlternative);
  }
  const uint64_t notes = f.notes();
  const uint32_t items = f.size();
  {
    // What the body tests of the guard is no part of the refusal's result.
    GuardReads reads(parser_state(), nullptr);
    (void)body(s);
  }
  if (f.notes() == notes) {
    f.note_stand_in(id);
  } else {
    f.stand_for(items, id);
  }
  return fail(s, EntryKind::NoAlternative);
}
// In the checking build: stops the program when a rule refused by its first-byte set would have
// succeeded, or failed further on, at s.
void check_first_byte_refusal(RuleId id, const Span& s, bool succeeded, const Failure* failure);

// The memo protocol around a rule body: refused at once where the first byte is not in `first`,
// otherwise looked up, parsed and stored.
// Whether a repair of the recovering parse inserts a token at offset (recovery.hpp), and whether a
// token function may read it at s: every rule may then begin there.
bool inserts_at(const RecoveryTable& table, uint64_t offset) noexcept;
bool may_read_inserted(const Span& s) noexcept;

template <class T, class F>
[[gnu::always_inline]] inline PResult<T> memoized(RuleId id, const Span& s, F&& body,
                                                  const FirstSet& first = FirstSet::any()) {
  if (!first.admits(s) && !(parser_state().recovery && may_read_inserted(s))) {
    // A failed parse run again to collect what it tried: the first run has checked this refusal.
    if (parser_state().furthest.collecting()) [[unlikely]]
      return collect_first_byte_refusal(id, s, body);
#ifdef OSTREL_CHECK_FIRST
    // The body alone, without the rule's own lookup and store, so that the check changes no entry of
    // this rule (the rules it calls store as they always do), nor the furthest refusal, nor what the
    // caller's result depends on. Refusals at the same offset inside that body are not checked again:
    // they are checked where they are met first, and unfolding every refused rule below a refused
    // rule at one offset grows with the product of the grammar's choices there.
    static thread_local const char* checking_at = nullptr;
    if (checking_at != s.position()) {
      const char* outer = std::exchange(checking_at, s.position());
      // On the heap: a kilobyte, in a frame of every rule.
      const auto furthest = std::make_unique<FurthestFailure>(parser_state().furthest);
      PResult<T> full = [&] {
        GuardReads reads(parser_state(), nullptr);
        return body(s);
      }();
      parser_state().furthest = *furthest;
      checking_at = outer;
      check_first_byte_refusal(id, s, full.ok(), full.ok() ? nullptr : &full.failure());
    }
#endif
    return first_byte_refusal(id, s);
  }
  return memo_protocol<T>(id, s, std::forward<F>(body));
}

// The memo protocol with the left-recursion guard (flag `slot` of the span's record) between lookup
// and body. The test of the flag is a read the rule's result depends on.
template <class T, class F>
PResult<T> guarded(RuleId id, uint32_t slot, const Span& s, F&& body,
                   const FirstSet& first = FirstSet::any()) {
  // A call the guard refuses fails at once, as its body would: no lookup, nothing stored.
  if (s.info.position == s.position() && s.info.test(slot) && first.admits(s)) {
    ParserState& st = parser_state();
    if (!stack_exhausted(st)) {
      if (st.reads_at == s.position()) st.reads.set(slot);
      return fail(s, EntryKind::Refused);
    }
  }
  return memoized<T>(
      id, s,
      [&](Span in) -> PResult<T> {
        Span t = in;
        if (t.info.position != in.position()) {
          t.info.clear();
          t.info.position = in.position();
        }
        parser_state().reads.set(slot);
        if (t.info.test(slot)) return fail(in, EntryKind::Refused);
        t.info.set(slot);
        return body(t);
      },
      first);
}

}  // namespace ostrel::parser
