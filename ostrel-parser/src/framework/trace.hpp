// The trace of a parse: a sink that the memo protocol tells of every rule it enters, leaves or finds.
#pragma once

#include <cstdint>

namespace ostrel::parser {

using RuleId = uint32_t;  // an interned memo key, as in memo.hpp

// Receives the events of the memo protocol while it is set in the parser state. Offsets are byte
// offsets into the text; a rule's key text is rule_key_text(id).
struct TraceSink {
  virtual ~TraceSink() = default;
  virtual void enter(RuleId id, uint64_t offset) = 0;
  virtual void leave_ok(RuleId id, uint64_t offset, uint64_t length) = 0;
  // failure_offset: the failure report's first_offset().
  virtual void leave_fail(RuleId id, uint64_t offset, uint64_t failure_offset) = 0;
  // A memo hit: a node of that length, or (node false) a stored failure.
  virtual void hit(RuleId id, uint64_t offset, bool node, uint64_t length) = 0;
};

// While it lives, this thread's parses report to the sink (none: to no sink); the sink before is restored.
class TraceScope {
 public:
  explicit TraceScope(TraceSink* sink);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  TraceSink* saved_;
  TraceSink* saved_events_;
};

}  // namespace ostrel::parser
