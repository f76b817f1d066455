// Error recovery: the repairs a recovering parse reads (skipped text, missing tokens), the recovery
// points of the grammar's lists, and the parse that repairs a failed text until it gives a tree.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <ostrel/nodes.hpp>

#include "framework/memo.hpp"
#include "framework/result.hpp"
#include "framework/rule.hpp"

namespace ostrel::parser {

struct ItemCache;

// The repairs of one recovering parse: byte ranges of the text that the white space after a token
// takes as Skipped, and the tokens that a symbol or keyword reads with no length where they are missing.
// Both sorted by offset.
struct RecoveryTable {
  struct Skip {
    uint64_t begin;
    uint64_t end;
  };
  struct Insert {
    uint64_t offset;
    std::string_view text;
  };
  std::vector<Skip> skips;
  std::vector<Insert> inserts;
  // The parts of the parse that a later run may take again (recovery_point), or null.
  ItemCache* items = nullptr;
  // One past the furthest offset at which the table was asked about since the innermost recovery point
  // began (0: none): what the part's result depends on besides its input.
  mutable uint64_t asked_end = 0;
  mutable size_t skip_cursor = 0;  // the skipped range found last
};

// The bytes from offset to the end of the skipped range that holds it, 0 where none does.
uint64_t skipped_at(const RecoveryTable& table, uint64_t offset) noexcept;
// The white space after a token holds every text that the repairs of faults in a row skip, and each run
// would read all of it again. A run takes again, into out (empty), the pieces an earlier run read from
// s, where the table's answers before their end have not changed since, and moves s to their end,
// where the read goes on; keep_white_space records a long read (from, to) for the runs after.
bool resume_white_space(Span& s, Vec<WhiteSpace>& out);
void keep_white_space(const Span& from, const Span& to, const Vec<WhiteSpace>& out);
// Whether a repair inserts the token text t at offset.
bool inserted_at(const RecoveryTable& table, uint64_t offset, std::string_view t) noexcept;
// Whether the token function for t reads, at s, a token that a repair inserts there. Not as the first
// token of a recovery point: an item that would begin with it has no length (an empty statement made of
// an inserted ";" would end its list), and the token belongs to what is open around the item.
bool reads_inserted(const Span& s, std::string_view t) noexcept;

// The part function fn as a recovery point: while it runs, its input is the start of the innermost item
// that a repair skips as a whole (FurthestFailure::item). `in_list` marks the items of a comma-separated
// list, whose skipped text ends after the "," that follows the item.
template <class F>
auto recovered_item(const F& fn, bool in_list, const Span& s);

template <class F>
struct RecoveryPoint {
  F fn;
  bool in_list = false;
  auto operator()(Span s) const {
    ParserState& st = parser_state();
    const FurthestFailure::Item outer = st.furthest.item();
    st.furthest.set_item({s.offset, in_list});
    auto r = st.recovery ? recovered_item(fn, in_list, s) : fn(s);
    st.furthest.set_item(outer);
    return r;
  }
};

template <class F>
constexpr RecoveryPoint<F> recovery_point(F fn, bool in_list = false) {
  return {fn, in_list};
}
template <class F>
constexpr auto recovery_element(F fn) {
  return recovery_point(fn, true);
}

// One repair of a recovering parse, in the order made: the furthest refusal it answers and what was
// tried there (as FurthestRefusal gives it), or the depth limit met at that offset.
struct Repair {
  uint64_t offset = 0;
  std::vector<std::string> expected;
  bool too_deep = false;
};

struct Recovered {
  PResult<SourceText> result;  // a success, but for memory running out
  std::vector<Repair> repairs;
};

// Parses a whole text whose strict parse failed, repairing it until it parses: after each failure a
// repair near the furthest refusal (a missing closing token inserted there, or the tokens of the
// innermost recovery point around it skipped up to where the enclosing construct can go on), then the
// parse runs again. Each failure further on counts one repair; a repair that does not move the failure
// skips further, and past `error_limit` repairs (0: no limit) or when nothing else helps the rest of the
// text is skipped. `restart` puts the thread's state back to that of the first parse (the keyword
// versions) before each run.
Recovered parse_recovering(Span text, size_t error_limit, const std::function<void()>& restart);

// Whether the runs of the recovering parses of this process take again the recovery points that an earlier
// run parsed (on by default). Off, each run parses the whole text: the same trees and repairs, in work
// that grows with the product of the faults and the text; the tests compare the two.
void set_item_reuse(bool on) noexcept;

// ---- Recovery points taken again ---------------------------------------------------------------------
//
// A run of the recovering parse after a repair gives, for a recovery point whose input and state are
// those of an earlier run, the earlier result wherever that result asked the table nothing at or past
// the first offset where the table's answers changed since: a part's result depends on the text from its
// input, its state (the span with its guard record, the directive and cut depths, the keyword versions)
// and the table's answers alone. Its other effects come with it: its refusals (the furthest and the
// recovery point in force there), the guard flags it tested at its own position, and what it asked the
// table. A run that collects what was tried at the failure takes again only the parts that touched
// nothing at that offset or past it (no rule entered or found, no refusal, no question there), which
// add nothing to the set.

// A part parses as if alone: in a run that records, a rule inside it takes no memo entry stored before
// the part began, so that what the part asked and refused is what its own rules did. memo_stored tells of
// the entry the table stores next at place (of a table of that bound), memo_hit_admitted whether the
// entry at place may serve the innermost part being recorded.
void memo_stored(uint32_t place, uint32_t bound);
bool memo_hit_admitted(uint32_t place) noexcept;

// A part function's identity: its type and its bytes (the parts captured by value).
struct PartKey {
  const void* type = nullptr;
  uint64_t bytes[2] = {0, 0};
  bool operator==(const PartKey&) const = default;
};
template <class F>
inline constexpr char kPartType = 0;
template <class F>
constexpr bool kPartKeyed = std::is_trivially_copyable_v<F> && sizeof(F) <= 16;

struct HeldItem {
  virtual ~HeldItem() = default;
};
template <class R>
struct HeldItemOf final : HeldItem {
  explicit HeldItemOf(R r) : result(std::move(r)) {}
  R result;
};

// What a recovery point's earlier result is kept with.
struct ItemRecord {
  const HeldItem* held = nullptr;  // the result, null when the part is to be parsed
  uint64_t asked_end = 0;          // as RecoveryTable::asked_end
  uint64_t touched_end = 0;        // one past the furthest offset the part entered a rule at, found a
                                   // result at, noted a refusal at, asked the table about or reached
  FurthestFailure::Notes notes;
  GuardSet reads;
};

// The part at s: the earlier result where it may be taken again (given back with its effects), else
// null. While a part is parsed, begin_item and end_item keep its effects apart from those around it.
const ItemRecord* reusable_item(const PartKey& part, bool in_list, const Span& s);
struct ItemMark {
  uint64_t stamp = 0;  // the innermost recorded part's first stamp, of the part around
  uint64_t asked_end = 0;
  uint64_t touched_end = 0;
  FurthestFailure::Notes notes;
  int versions[4] = {0, 0, 0, 0};  // the keyword versions at the part's input, the innermost last
  uint8_t depth = 0;               // how many; a deeper stack is not kept
  bool recording = false;          // the part's result is to be kept
};
ItemMark begin_item();
// Ends the part begun with mark; keeps its result where held is not null (taking it).
void end_item(const ItemMark& mark, const PartKey& part, bool in_list, const Span& s, uint64_t end,
              const GuardSet& reads, std::unique_ptr<HeldItem> held);

template <class F>
PartKey part_key(const F& fn) noexcept {
  PartKey part{&kPartType<F>, {0, 0}};
  if constexpr (!std::is_empty_v<F>) std::memcpy(part.bytes, &fn, sizeof(F));
  return part;
}

// fn at s, and in reads the guard flags it tested at its own position.
template <class F>
auto with_reads(const F& fn, const Span& s, GuardSet& reads) {
  GuardReads scope(parser_state(), s.position());
  auto r = fn(s);
  reads = scope.reads();
  return r;
}

template <class F>
auto recovered_item(const F& fn, bool in_list, const Span& s) {
  using R = decltype(fn(s));
  if constexpr (!kPartKeyed<F>) {
    return fn(s);
  } else {
    const PartKey part = part_key(fn);
    ParserState& st = parser_state();
    if (!st.recovery->items) return fn(s);
    if (const ItemRecord* r = reusable_item(part, in_list, s))
      return static_cast<const HeldItemOf<R>*>(r->held)->result;
    const ItemMark mark = begin_item();
    GuardSet reads;
    R r = with_reads(fn, s, reads);
    // The depth limit follows the stack of the call, not the input: never kept.
    const bool keep = mark.recording && (r.ok() || r.recoverable());
    end_item(mark, part, in_list, s, r.ok() ? r.rest().offset : s.offset, reads,
             keep ? std::make_unique<HeldItemOf<R>>(r) : nullptr);
    return r;
  }
}

// ---- Lists of recovery points taken again ------------------------------------------------------------
//
// A repetition of a recovery point begins, in a later run, after the items of an earlier run's list at
// the same input and state that it may take again (each as reusable_item says, in order), with their
// effects, and reads on from there: a run after a repair costs what lies past the repaired item, not
// the items before it.

struct ListRecord;
struct ListResume {
  ListRecord* record = nullptr;  // the list's record, null where none is kept
  size_t count = 0;              // the items taken again
  Span rest;                     // the input after them
  bool recording = false;        // the items read go on being recorded
  // The effects of the terminator tried before the next item (repeat_until), which its step takes.
  bool checked = false;
  uint64_t check_asked_end = 0;
  uint64_t check_touched_end = 0;
  FurthestFailure::Notes check_notes;
  GuardSet check_reads;
};
// The kinds of repetition, whose lists are kept apart.
enum class ListKind : uint8_t { kMany = 1, kUntil = 2 };
// The earlier run's items (a HeldItemOf<Vec<T>>) where some may be taken again, with their count and
// the span after them in resume and their effects given; else null.
HeldItem* resume_list(const PartKey& part, bool in_list, const Span& s, ListResume& resume,
                      ListKind kind = ListKind::kMany);
// The terminator tried before the next item, its effects those of the last part read.
void list_check_read(ListResume& resume);
// An item read after those taken again, ending at rest.
void list_item_read(ListResume& resume, const Span& rest);
// The list's end: its items are kept (null: the list failed, nothing is).
void end_list(ListResume& resume, std::unique_ptr<HeldItem> items);

// The first n items of v, in v's cell where v holds it alone.
template <class T>
Vec<T> prefix_of(Vec<T> v, size_t n) {
  auto& m = v.mut();
  m.reserve(m.size() + 1);  // a cell of exact room moves once, so that each pop is in place
  while (m.size() > n) m.pop_back();
  return v;
}

// The items of an earlier run's list that a repetition at s takes again (none where none is kept), s
// moved past them.
template <class T>
Vec<T> resumed_items(const PartKey& part, bool in_list, Span& s, ListResume& resume,
                     ListKind kind = ListKind::kMany) {
  HeldItem* held = resume_list(part, in_list, s, resume, kind);
  if (!held) return {};
  Vec<T>& had = static_cast<HeldItemOf<Vec<T>>*>(held)->result;
  s = resume.rest;
  return resume.count == had.size() ? had : prefix_of(std::move(had), resume.count);
}

template <class T, class F>
bool recovery_many_part(Span& s, Vec<T>& out, const RecoveryPoint<F>& fn, Failure& f) {
  Vec<T> items;
  ListResume resume;
  if constexpr (kPartKeyed<F>) {
    if (parser_state().recovery->items) items = resumed_items<T>(part_key(fn.fn), fn.in_list, s, resume);
  }
  for (;;) {
    auto r = fn(s);
    if (!r.ok()) {
      if (!r.recoverable()) {
        end_list(resume, nullptr);
        f = r.take_failure();
        return false;
      }
      break;
    }
    if (r.rest().offset == s.offset) {
      end_list(resume, nullptr);
      f = fail(s, EntryKind::ZeroOrMore);
      return false;
    }
    s = r.rest();
    items.push_back(r.take_node());
    list_item_read(resume, s);
  }
  if (resume.record) end_list(resume, std::make_unique<HeldItemOf<Vec<T>>>(items));
  out = std::move(items);
  return true;
}

// The terminator of a repeat_until at s, its effects kept for the step of the item after it.
template <class G>
auto checked_end(const G& end, const Span& s, ListResume& resume) {
  if (!resume.record || !resume.recording) return end(s);
  const ItemMark mark = begin_item();
  GuardSet reads;
  auto e = with_reads(end, s, reads);
  end_item(mark, PartKey{}, false, s, e.ok() ? e.rest().offset : s.offset, reads, nullptr);
  list_check_read(resume);
  return e;
}

template <class F, class G>
PResult<Tuple<Vec<node_of<RecoveryPoint<F>>>, node_of<G>>> recovery_repeat_until(Span s,
                                                                                 const RecoveryPoint<F>& item,
                                                                                 const G& end) {
  using T = node_of<RecoveryPoint<F>>;
  using R = Tuple<Vec<T>, node_of<G>>;
  Vec<T> items;
  ListResume resume;
  if constexpr (kPartKeyed<F> && kPartKeyed<G> && sizeof(F) <= 8 && sizeof(G) <= 8) {
    if (parser_state().recovery->items) {
      PartKey part{&kPartType<R>, {0, 0}};
      if constexpr (!std::is_empty_v<F>) std::memcpy(&part.bytes[0], &item.fn, sizeof(F));
      if constexpr (!std::is_empty_v<G>) std::memcpy(&part.bytes[1], &end, sizeof(G));
      items = resumed_items<T>(part, item.in_list, s, resume, ListKind::kUntil);
    }
  }
  // The items read are kept whether or not the repetition ends well: a later run reads on after them.
  const auto keep = [&] {
    if (resume.record) end_list(resume, std::make_unique<HeldItemOf<Vec<T>>>(items));
  };
  for (;;) {
    auto e = checked_end(end, s, resume);
    if (e.ok()) {
      keep();
      return ok(e.rest(), R{std::move(items), e.take_node()});
    }
    if (!e.recoverable()) {
      end_list(resume, nullptr);
      return e.take_failure();
    }
    auto r = item(s);
    if (!r.ok()) {
      if (!r.recoverable()) {
        end_list(resume, nullptr);
        return r.take_failure();
      }
      keep();
      return r.take_failure().with(s, EntryKind::RepeatUntil);
    }
    if (r.rest().offset == s.offset) {
      end_list(resume, nullptr);
      return fail(r.rest(), EntryKind::RepeatUntil);
    }
    s = r.rest();
    items.push_back(r.take_node());
    list_item_read(resume, s);
  }
}

}  // namespace ostrel::parser
