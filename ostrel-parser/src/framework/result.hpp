// Parse results: success with the remaining span and a node, or a failure with its error report.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "framework/span.hpp"

namespace ostrel::parser {

enum class EntryKind : uint8_t {
  TextMismatch,
  NoAlternative,
  RunOfSet,
  RunOutsideSet,
  CharOfSet,
  CharOutsideSet,
  ExpectedChar,
  Digits,
  Blanks,
  EndOfInput,
  ZeroOrMore,
  OneOrMore,
  RepeatUntil,
  Unwanted,
  Refused,
  TooDeep,  // the nesting depth limit: the stack would not hold a deeper parse
};

const char* entry_kind_name(EntryKind kind) noexcept;

// The place of an error: the offset and line of the span where it arose. The rest of that span is the
// text from there on, and its guard record means nothing once the parse has moved on; leaving them out
// keeps failures, the common case of an ordered choice, small to move.
struct EntrySpan {
  uint64_t offset = 0;
  uint32_t line = 1;
  EntrySpan() = default;
  EntrySpan(const Span& s) noexcept : offset(s.offset), line(s.line) {}  // NOLINT
};

struct ErrorEntry {
  EntrySpan span;  // where the error arose
  EntryKind kind;
  char expected = 0;  // the character an ExpectedChar entry wanted
};

// Whether failures keep their outer entries. Parsing itself reads only the innermost entry of a
// failure (the furthest-report choice and the reported position), so by default a report holds that
// one entry and counts the rest; a reader of whole reports (a test, a debugging tool) turns this on
// for the thread while it parses.
inline thread_local bool tls_full_reports = false;

// Keeps whole reports on this thread while it lives.
class FullReportsScope {
 public:
  FullReportsScope() : saved_(tls_full_reports) { tls_full_reports = true; }
  ~FullReportsScope() { tls_full_reports = saved_; }
  FullReportsScope(const FullReportsScope&) = delete;
  FullReportsScope& operator=(const FullReportsScope&) = delete;

 private:
  bool saved_;
};

// The entries of a failure, the innermost first. The innermost lives inline; the outer ones are kept
// in a separate list only under FullReportsScope, and counted otherwise. Failures are the common case
// of an ordered choice, so making and moving one must be cheap: this is three words and a pointer.
class ErrorReport {
 public:
  ErrorReport() noexcept = default;
  explicit ErrorReport(const ErrorEntry& e) noexcept : size_(1), first_(e) {}
  // A report as the memo table gives it back: the innermost entry, the count of all, and the outer
  // entries where they were kept (owned from then on; null otherwise).
  ErrorReport(const ErrorEntry& first, uint32_t size, std::vector<ErrorEntry>* outer) noexcept
      : size_(size), first_(first), more_(outer) {}
  ErrorReport(ErrorReport&& o) noexcept
      : size_(o.size_), first_(o.first_), more_(std::exchange(o.more_, nullptr)) {}
  ErrorReport& operator=(ErrorReport&& o) noexcept {
    if (this != &o) {
      if (more_) [[unlikely]]
        free_outer(more_);
      size_ = o.size_;
      first_ = o.first_;
      more_ = std::exchange(o.more_, nullptr);
    }
    return *this;
  }
  ErrorReport(const ErrorReport& o)
      : size_(o.size_), first_(o.first_), more_(o.more_ ? copy_outer(*o.more_) : nullptr) {}
  ErrorReport& operator=(const ErrorReport& o) {
    if (this != &o) *this = ErrorReport(o);
    return *this;
  }
  ~ErrorReport() {
    if (more_) [[unlikely]]
      free_outer(more_);
  }

  // The number of entries, kept or not.
  uint32_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // Entry i; above 0 only where the report was made under FullReportsScope.
  const ErrorEntry& operator[](uint32_t i) const noexcept { return i == 0 ? first_ : (*more_)[i - 1]; }
  const ErrorEntry& front() const noexcept { return first_; }
  const ErrorEntry& back() const noexcept { return (*this)[size_ - 1]; }
  // The offset of the innermost entry; 0 for a report without entries.
  uint64_t first_offset() const noexcept { return size_ ? first_.span.offset : 0; }

  void push_back(const ErrorEntry& e) {
    if (size_ == 0) {
      first_ = e;
    } else if (tls_full_reports) {
      push_outer(e);
    }
    ++size_;
  }
  // The entries kept (all of them under FullReportsScope).
  std::vector<ErrorEntry> entries() const;
  // The outer entries kept, or null.
  const std::vector<ErrorEntry>* outer() const noexcept { return more_; }
  // A copy of a list of outer entries, owned by whoever takes it.
  [[gnu::noinline]] static std::vector<ErrorEntry>* copy_outer(const std::vector<ErrorEntry>& outer);

 private:
  uint32_t size_ = 0;
  ErrorEntry first_{};
  // The outer entries' list is made, copied (above) and freed out of line: reports are made, moved and
  // dropped at every failed alternative, and only under FullReportsScope do they hold such a list, so
  // the inline code is a test of the pointer.
  [[gnu::noinline]] static void free_outer(std::vector<ErrorEntry>* outer) noexcept;
  [[gnu::noinline]] void push_outer(const ErrorEntry& e);

  std::vector<ErrorEntry>* more_ = nullptr;
};

enum class Status : uint8_t { Recoverable, Unrecoverable, Incomplete };

// A failed result; converts to every PResult, so that passing a failure up is one line.
struct Failure {
  Status status = Status::Recoverable;
  ErrorReport report;

  bool recoverable() const noexcept { return status == Status::Recoverable; }
  // Adds an entry further out.
  Failure&& with(const Span& s, EntryKind kind) && {
    report.push_back(ErrorEntry{s, kind});
    return std::move(*this);
  }
};

// A recoverable failure with one entry.
inline Failure fail(const Span& s, EntryKind kind, char expected = 0) {
  return Failure{Status::Recoverable, ErrorReport(ErrorEntry{s, kind, expected})};
}

// The result of a grammar function whose node is a T.
template <class T>
class [[nodiscard]] PResult {
 public:
  // The span and the node are taken by reference and copied or moved once, into place.
  PResult(const Span& rest, T&& node) : ok_(true) {
    ::new (static_cast<void*>(&success_)) Success{rest, std::move(node)};
  }
  PResult(const Span& rest, const T& node) : ok_(true) {
    ::new (static_cast<void*>(&success_)) Success{rest, node};
  }
  PResult(Failure f) : ok_(false) { ::new (static_cast<void*>(&failure_)) Failure(std::move(f)); }  // NOLINT
  PResult(PResult&& o) noexcept : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&success_)) Success(std::move(o.success_));
    } else {
      ::new (static_cast<void*>(&failure_)) Failure(std::move(o.failure_));
    }
  }
  PResult(const PResult& o) : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&success_)) Success(o.success_);
    } else {
      ::new (static_cast<void*>(&failure_)) Failure(o.failure_);
    }
  }
  PResult& operator=(PResult o) noexcept {
    this->~PResult();
    ::new (static_cast<void*>(this)) PResult(std::move(o));
    return *this;
  }
  ~PResult() {
    if (ok_) {
      success_.~Success();
    } else {
      failure_.~Failure();
    }
  }

  bool ok() const noexcept { return ok_; }
  explicit operator bool() const noexcept { return ok_; }
  // A failure that may be tried around (the next alternative, the end of a repetition).
  bool recoverable() const noexcept { return !ok_ && failure_.recoverable(); }

  const Span& rest() const noexcept { return success_.rest; }
  // Gives the remaining span the guard record of another (the memo protocol's caller's).
  void set_rest_info(const SpanInfo& info) noexcept { success_.rest.info = info; }
  T& node() noexcept { return success_.node; }
  const T& node() const noexcept { return success_.node; }
  T take_node() noexcept { return std::move(success_.node); }
  Failure& failure() noexcept { return failure_; }
  const Failure& failure() const noexcept { return failure_; }
  Failure take_failure() noexcept { return std::move(failure_); }

 private:
  struct Success {
    Span rest;
    T node;
  };
  bool ok_;
  union {
    Success success_;
    Failure failure_;
  };
};

// A success; the node type is deduced.
template <class T>
PResult<std::decay_t<T>> ok(const Span& rest, T&& node) {
  return PResult<std::decay_t<T>>(rest, std::forward<T>(node));
}

}  // namespace ostrel::parser
