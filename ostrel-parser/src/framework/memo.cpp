// The memo table, rule ids, the guard's index table and the per-thread parser state.
#include "framework/memo.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ostrel::parser {

namespace {

struct RuleRegistry {
  std::mutex mutex;
  std::unordered_map<std::string, RuleId> ids;
  std::vector<const std::string*> names;
};

RuleRegistry& registry() {
  static RuleRegistry* r = new RuleRegistry;  // never destroyed: rules may run during exit
  return *r;
}

// The lowest address this thread's frames may reach, leaving kStackReserve free.
uintptr_t stack_limit_of_this_thread() {
  pthread_attr_t attr;
  void* base = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
  }
  if (!base || size <= 2 * kStackReserve) return 0;
  return reinterpret_cast<uintptr_t>(base) + kStackReserve;
}

}  // namespace

RuleId intern_rule(std::string_view key) {
  RuleRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto [it, inserted] = r.ids.try_emplace(std::string(key), static_cast<RuleId>(r.names.size()));
  if (inserted) r.names.push_back(&it->first);
  return it->second;
}

std::string_view rule_key_text(RuleId id) {
  RuleRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return id < r.names.size() ? std::string_view(*r.names[id]) : std::string_view();
}

MemoTable::MemoTable() : slots_(kSlots), order_(kBound) {}

void MemoTable::erase(uint64_t key) noexcept {
  uint32_t i = home(key);
  while (slots_[i].key != key) {
    if (slots_[i].key == kEmpty) return;
    i = (i + 1) & (kSlots - 1);
  }
  // Backward-shift deletion keeps every probe sequence unbroken without tombstones.
  for (uint32_t j = (i + 1) & (kSlots - 1);; j = (j + 1) & (kSlots - 1)) {
    if (slots_[j].key == kEmpty) break;
    const uint32_t h = home(slots_[j].key);
    // Move slot j into the hole at i when its home does not lie cyclically in (i, j].
    if (((j - h) & (kSlots - 1)) >= ((j - i) & (kSlots - 1))) {
      slots_[i] = std::move(slots_[j]);
      i = j;
    }
  }
  slots_[i].key = kEmpty;
  slots_[i].node.reset();
  --live_;
}

void MemoTable::insert(uint64_t key, AnyNode&& node, uint64_t consumed, uint32_t lines) {
  if (recorded_ == kBound) {
    erase(order_[head_]);  // the oldest insertion goes, whatever its key holds by now
    head_ = (head_ + 1) % kBound;
    --recorded_;
  }
  order_[(head_ + recorded_) % kBound] = key;
  ++recorded_;
  uint32_t i = home(key);
  while (slots_[i].key != kEmpty && slots_[i].key != key) i = (i + 1) & (kSlots - 1);
  if (slots_[i].key == kEmpty) ++live_;
  slots_[i].key = key;
  slots_[i].node = std::move(node);
  slots_[i].consumed = consumed;
  slots_[i].lines = lines;
}

void MemoTable::store_node(uint64_t key, AnyNode node, uint64_t consumed, uint32_t lines) {
  insert(key, std::move(node), consumed, lines);
}

void MemoTable::store_failure(uint64_t key) { insert(key, AnyNode(), 0, 0); }

void MemoTable::clear() {
  // Only the recorded keys can have entries: erasing them costs what was stored, not the table's size.
  for (uint32_t i = 0; i < recorded_ && live_ > 0; ++i) erase(order_[(head_ + i) % kBound]);
  head_ = recorded_ = 0;
}

ParserState& init_parser_state() {
  thread_local std::unique_ptr<ParserState> owned;
  if (!owned) {
    owned = std::make_unique<ParserState>();
    owned->stack_limit = stack_limit_of_this_thread();
  }
  tls_parser_state = owned.get();
  return *owned;
}

uint32_t assign_guard_index(RuleId id) {
  ParserState& st = parser_state();
  if (st.guard_index.size() <= id) st.guard_index.resize(id + 1, -1);
  int16_t& index = st.guard_index[id];
  if (index < 0) {
    if (st.guard_count == 128) {
      std::fprintf(stderr, "ostrel: the number of guarded rules exceeds the maximum of 128\n");
      std::abort();
    }
    index = static_cast<int16_t>(st.guard_count++);
  }
  return static_cast<uint32_t>(index);
}

Failure too_deep(const Span& s) {
  return Failure{Status::Unrecoverable, ErrorReport(ErrorEntry{s, EntryKind::TooDeep})};
}

void store_failure(ParserState& st, RuleId id, const Span& s, const Failure& f) {
  // The depth limit is never stored: read back, it would come back recoverable and the parse would
  // go on elsewhere.
  if (f.status == Status::Unrecoverable) return;
  st.memo.store_failure(memo_key(st, id, s.offset));
}

Failure pending_rule(const Span& s) { return fail(s, EntryKind::NoAlternative); }

std::vector<ErrorEntry> ErrorReport::entries() const {
  std::vector<ErrorEntry> out;
  for (uint32_t i = 0; i < size_; ++i) out.push_back((*this)[i]);
  return out;
}

const char* entry_kind_name(EntryKind kind) noexcept {
  static const char* const names[] = {
      "TextMismatch", "NoAlternative", "RunOfSet", "RunOutsideSet", "CharOfSet", "CharOutsideSet",
      "ExpectedChar", "Digits",        "Blanks",   "EndOfInput",    "ZeroOrMore", "OneOrMore",
      "RepeatUntil",  "Unwanted",      "Refused",  "TooDeep",
  };
  return names[static_cast<int>(kind)];
}

}  // namespace ostrel::parser
