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

MemoTable::MemoTable() {
  for (uint16_t& h : heads_) h = kNil;
}

void MemoTable::evict(uint16_t i) noexcept {
  // The oldest place is the last of its chain but for keys that stored again since: walk to it.
  uint16_t* link = &heads_[bucket(keys_[i])];
  while (*link != i) link = &next_[*link];
  *link = next_[i];
  release(entries_[i]);
}

void MemoTable::store_any(uint64_t key, AnyNode node, uint64_t consumed, uint32_t lines) {
  Entry& e = insert(key);
  ::new (static_cast<void*>(e.node)) AnyNode(std::move(node));
  e.destroy = [](void* p) { static_cast<AnyNode*>(p)->~AnyNode(); };
  e.boxed = true;
  e.kind = reinterpret_cast<const AnyNode*>(e.node)->kind();
  e.consumed = consumed;
  e.lines = lines;
}

void MemoTable::clear() {
  // Only the places in use hold entries: clearing costs what was stored, not the table's size.
  for (uint32_t k = 0; k < live_; ++k) {
    const uint32_t i = (next_place_ - 1 - k) & (kBound - 1);
    heads_[bucket(keys_[i])] = kNil;
    release(entries_[i]);
  }
  next_place_ = live_ = 0;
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

Failure too_deep(const Span& s) {
  return Failure{Status::Unrecoverable, ErrorReport(ErrorEntry{s, EntryKind::TooDeep})};
}

void trace_lookup(ParserState& st, RuleId id, const Span& s, const MemoTable::Entry* hit) {
  if (!hit) {
    st.trace->enter(id, s.offset);
  } else {
    st.trace->hit(id, s.offset, !hit->failed(), hit->failed() ? 0 : hit->consumed);
  }
}

void trace_leave(ParserState& st, RuleId id, const Span& s, uint64_t end, const Failure* failure) {
  if (failure) {
    st.trace->leave_fail(id, s.offset, failure->report.first_offset());
  } else {
    st.trace->leave_ok(id, s.offset, end - s.offset);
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
