// The memo table, rule ids, the guard's index table and the per-thread parser state.
#include "framework/memo.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/recovery.hpp"

namespace ostrel::parser {

namespace {

struct RuleRegistry {
  std::mutex mutex;
  std::unordered_map<std::string, RuleId> ids;
  std::vector<const std::string*> names;
};

RuleRegistry& registry() {
  static RuleRegistry* r = [] {
    auto* made = new RuleRegistry;  // never destroyed: rules may run during exit
    made->ids.reserve(8192);        // about as many keys as the grammar has rules: no rehashing
    return made;
  }();
  return *r;
}

// The lowest address this thread's frames may reach, leaving kStackReserve free (0: no limit known),
// and the highest address of its stack.
void find_stack_of_this_thread(ParserState& st) {
  pthread_attr_t attr;
  void* base = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
  }
  if (!base || size <= 2 * kStackReserve) return;
  st.stack_limit = reinterpret_cast<uintptr_t>(base) + kStackReserve;
  st.stack_top = reinterpret_cast<uintptr_t>(base) + size;
}

// The mark past which a table of `bound` entries is too small: kMemoWideningDepth of stack for the
// build's bound, twice that for twice the bound, and so on.
uintptr_t memo_mark_for(const ParserState& st, uint32_t bound) {
  if (bound >= MemoTable::kMaxBound) return st.stack_limit;
  const uintptr_t held = kMemoWideningDepth * std::max<uint32_t>(bound / memo_bound(), 1);
  return st.stack_top - st.stack_limit > held ? st.stack_top - held : st.stack_limit;
}

// The keys of unstored_rules.txt.
constexpr std::string_view kUnstoredKeys[] = {
    "",  // no key: keeps the array from being empty
#include "unstored_rules.inc"
};

// The build lists the keys in byte order; a list written otherwise is sorted once here.
bool listed_unstored(std::string_view key) {
  static const std::vector<std::string_view> sorted = [] {
    std::vector<std::string_view> v(std::begin(kUnstoredKeys), std::end(kUnstoredKeys));
    if (!std::is_sorted(v.begin(), v.end())) std::sort(v.begin(), v.end());
    return v;
  }();
  return std::binary_search(sorted.begin(), sorted.end(), key);
}

}  // namespace

namespace detail {
uint8_t rule_unstored[1u << 16] = {};
}

RuleId intern_rule(std::string_view key) {
  RuleRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto [it, inserted] = r.ids.try_emplace(std::string(key), static_cast<RuleId>(r.names.size()));
  if (inserted) {
    r.names.push_back(&it->first);
    if (it->second < std::size(detail::rule_unstored)) {
      detail::rule_unstored[it->second] = listed_unstored(key) ? 1 : 0;
    }
  }
  return it->second;
}

std::string_view rule_key_text(RuleId id) {
  RuleRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return id < r.names.size() ? std::string_view(*r.names[id]) : std::string_view();
}

MemoTable::MemoTable(uint32_t bound) : dependences_(1), dependence_slots_(256) { rebound(bound); }

void MemoTable::rebound(uint32_t bound) {
  if (bound == 0 || bound > kMaxBound || (bound & (bound - 1)) != 0) {
    std::fprintf(stderr, "ostrel: memo bound %u is not a power of two from 1 to %u\n", bound, kMaxBound);
    std::abort();
  }
  if (entries_) clear();
  bound_ = bound;
  // Two buckets a place, and never fewer than 8192: chains stay about one long.
  uint32_t bits = 13;
  while ((uint32_t{1} << bits) < 2 * bound) ++bits;
  bucket_shift_ = 64 - bits;
  heads_ = std::make_unique<uint32_t[]>(size_t{1} << bits);
  std::fill_n(heads_.get(), size_t{1} << bits, kNil);
  keys_ = std::make_unique<uint64_t[]>(bound);
  next_ = std::make_unique<uint32_t[]>(bound);
  entries_ = std::make_unique<Entry[]>(bound);
}

void MemoTable::evict(uint32_t i) noexcept {
  // The oldest place is the last of its chain but for keys that stored again since: walk to it.
  uint32_t* link = &heads_[bucket(keys_[i])];
  while (*link != i) link = &next_[*link];
  *link = next_[i];
  release(entries_[i]);
}

static_assert(sizeof(MemoTable::Entry) <= 56, "an entry stays as small as one without guard dependence");

uint16_t MemoTable::new_dependence(const GuardDependence& d) {
  if (dependences_.size() > kMaxDependences) {
    // Every id is taken: forget the entries that name them, then the ids.
    clear();
    dependences_.resize(1);
    std::fill(dependence_slots_.begin(), dependence_slots_.end(), uint16_t{0});
  }
  const auto id = static_cast<uint16_t>(dependences_.size());
  dependences_.push_back(d);
  auto place = [&](uint16_t i) {
    const size_t m = dependence_slots_.size() - 1;
    size_t k = hash_dependence(dependences_[i]) & m;
    while (dependence_slots_[k] != 0) k = (k + 1) & m;
    dependence_slots_[k] = i;
  };
  if (2 * dependences_.size() <= dependence_slots_.size()) {
    place(id);
  } else {
    // Keep the slots at most half full.
    dependence_slots_.assign(2 * dependence_slots_.size(), 0);
    for (size_t i = 1; i < dependences_.size(); ++i) place(static_cast<uint16_t>(i));
  }
  return id;
}

void MemoTable::store_any(uint64_t key, AnyNode node, uint64_t consumed, uint32_t lines, uint16_t guard) {
  Entry& e = insert(key, guard);
  ::new (static_cast<void*>(e.node)) AnyNode(std::move(node));
  e.destroy = [](void* p) { static_cast<AnyNode*>(p)->~AnyNode(); };
  e.tag = static_cast<uint16_t>(reinterpret_cast<const AnyNode*>(e.node)->kind()) | Entry::kBoxed;
  e.consumed = consumed;
  e.lines = lines;
}

static_assert(sizeof(MemoTable::HeldFailure) <= MemoTable::kInline);

void MemoTable::hold_outer(Entry& e, const std::vector<ErrorEntry>& outer) {
  reinterpret_cast<HeldFailure*>(e.node)->outer = ErrorReport::copy_outer(outer);
  e.destroy = [](void* p) { delete static_cast<HeldFailure*>(p)->outer; };
}

void MemoTable::clear() {
  ++generation_;
  // Only the places in use hold entries: clearing costs what was stored, not the table's size.
  for (uint32_t k = 0; k < live_; ++k) {
    const uint32_t i = (next_place_ - 1 - k) & (bound_ - 1);
    heads_[bucket(keys_[i])] = kNil;
    release(entries_[i]);
  }
  next_place_ = live_ = 0;
}

std::vector<int>& thread_versions() noexcept {
  thread_local std::vector<int> versions;
  return versions;
}

ParserState& init_parser_state() {
  // The cell pool's end-of-thread hand-over is made first so that it runs last: the memo entries freed
  // when the state goes then join the thread's lists and pass to the depot with them, instead of one
  // locked hand-over each.
  cell_pool::watch_thread();
  thread_local std::unique_ptr<ParserState> owned;
  if (!owned) {
    owned = std::make_unique<ParserState>();
    find_stack_of_this_thread(*owned);
    owned->memo_mark = memo_mark_for(*owned, owned->memo.bound());
  }
  tls_parser_state = owned.get();
  return *owned;
}

void deepen_memo(ParserState& st) {
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uint32_t bound = st.memo.bound();
  while (bound < MemoTable::kMaxBound && memo_mark_for(st, bound) > frame) bound *= 2;
  if (bound != st.memo.bound()) st.memo.rebound(bound);
  st.memo_mark = memo_mark_for(st, bound);
}

void reset_memo(ParserState& st) {
  if (st.memo.bound() != memo_bound()) {
    st.memo.rebound(memo_bound());
  } else {
    st.memo.clear();
  }
  st.memo_mark = memo_mark_for(st, memo_bound());
}

Failure too_deep(const Span& s) {
  return Failure{Status::Unrecoverable, ErrorReport(ErrorEntry{s, EntryKind::TooDeep})};
}

const MemoTable::Entry* trace_lookup(ParserState& st, RuleId id, const Span& s, const MemoTable::Entry* hit) {
  if (hit && st.recovery && !memo_hit_admitted(st.memo.place_of(hit))) hit = nullptr;
  if (!hit) {
    st.events->enter(id, s.offset);
  } else {
    st.events->hit(id, s.offset, !hit->failed(), hit->failed() ? 0 : hit->consumed);
  }
  return hit;
}

void trace_leave(ParserState& st, RuleId id, const Span& s, uint64_t end, const Failure* failure) {
  // The entry the memo protocol stores next, as it stores one: a rule whose results are stored, but
  // for the depth limit.
  if (st.recovery && rule_results_stored(id) && (!failure || failure->status != Status::Unrecoverable))
    memo_stored(st.memo.next_place(), st.memo.bound());
  if (failure) {
    st.events->leave_fail(id, s.offset, failure->report.first_offset());
  } else {
    st.events->leave_ok(id, s.offset, end - s.offset);
  }
}

void check_first_byte_refusal(RuleId id, const Span& s, bool succeeded, const Failure* failure) {
  if (!succeeded && (!failure->recoverable() || failure->report.first_offset() == s.offset)) return;
  const std::string_view key = rule_key_text(id);
  std::fprintf(stderr, "ostrel: the first-byte set of rule %.*s refuses offset %llu, where the rule %s\n",
               static_cast<int>(key.size()), key.data(), static_cast<unsigned long long>(s.offset),
               succeeded ? "succeeds" : "fails further on");
  std::abort();
}

void ErrorReport::free_outer(std::vector<ErrorEntry>* outer) noexcept { delete outer; }
std::vector<ErrorEntry>* ErrorReport::copy_outer(const std::vector<ErrorEntry>& outer) {
  return new std::vector<ErrorEntry>(outer);
}
void ErrorReport::push_outer(const ErrorEntry& e) {
  if (!more_) more_ = new std::vector<ErrorEntry>;
  more_->push_back(e);
}

std::vector<ErrorEntry> ErrorReport::entries() const {
  std::vector<ErrorEntry> out;
  if (size_) out.push_back(first_);
  if (more_) out.insert(out.end(), more_->begin(), more_->end());
  return out;
}

const char* entry_kind_name(EntryKind kind) noexcept {
  static const char* const names[] = {
      "TextMismatch", "NoAlternative", "RunOfSet", "RunOutsideSet", "CharOfSet",  "CharOutsideSet",
      "ExpectedChar", "Digits",        "Blanks",   "EndOfInput",    "ZeroOrMore", "OneOrMore",
      "RepeatUntil",  "Unwanted",      "Refused",  "TooDeep",
  };
  return names[static_cast<int>(kind)];
}

}  // namespace ostrel::parser
