// The two top rules: the source text of the main grammar and the directive grammar's text.
#include "framework/top.hpp"

#include <functional>
#include <utility>
#include <vector>

#include "framework/expected_names.hpp"
#include "framework/rule.hpp"
#include "framework/tokens.hpp"
#include "rules.hpp"

namespace ostrel::parser {

PResult<SourceText> ostrel(Span s) {
  ParserState& st = parser_state();
  reset_memo(st);
  st.furthest.start();
  // The furthest refusal is where the parse has come to.
  cell_pool::GrowthHint growth(s.offset, s.offset + s.rest.size(),
                               []() noexcept { return parser_state().furthest.offset(); });
  return source_text(s);
}

PResult<PreprocessorText> pp_parser(Span s) {
  ParserState& st = parser_state();
  reset_memo(st);
  st.furthest.start();
  return preprocessor_text(s);
}

void reset_furthest_refusal() { parser_state().furthest = FurthestFailure(); }

void reset_after_exception() noexcept {
  ParserState& st = parser_state();
  reset_memo(st);
  st.in_directive = 0;
  st.in_cut = 0;
  st.reads = {};
  st.reads_at = nullptr;
  st.furthest.start();
}

namespace {

// While a failed parse runs again to collect what it tried, it is told of the memo protocol's events
// (and tells the trace in turn). A rule that runs at the target and fails there stands for what it
// tried, as a refusal by its first byte does. Met there again, it notes what a rule met again notes,
// whether the memo table gives its result or its body runs again (what that run notes is what the
// first noted, which may have been folded into a name since): so the set does not depend on what the
// table holds. Told by events rather than tested at every call, the parse that does not collect pays
// nothing for it.
class Collector final : public TraceSink {
 public:
  explicit Collector(FurthestFailure& f) : f_(f) {}

  void enter(RuleId id, uint64_t offset) override {
    Mark m;
    if (offset == f_.offset()) m = Mark{true, f_.first_run(id), f_.size(), f_.notes()};
    marks_.push_back(m);
    if (TraceSink* t = parser_state().trace) t->enter(id, offset);
  }
  void leave_ok(RuleId id, uint64_t offset, uint64_t length) override {
    finish(id, offset, true);
    if (TraceSink* t = parser_state().trace) t->leave_ok(id, offset, length);
  }
  void leave_fail(RuleId id, uint64_t offset, uint64_t failure_offset) override {
    finish(id, offset, false);
    if (TraceSink* t = parser_state().trace) t->leave_fail(id, offset, failure_offset);
  }
  void hit(RuleId id, uint64_t offset, bool node, uint64_t length) override {
    if (offset == f_.offset()) {
      (void)f_.first_run(id);
      if (!node) f_.note_known(offset, id);
    }
    if (TraceSink* t = parser_state().trace) t->hit(id, offset, node, length);
  }

 private:
  // What stood at a rule's entry at the target.
  struct Mark {
    bool at_target = false;
    bool first = false;
    uint32_t items = 0;
    uint64_t notes = 0;
  };
  void finish(RuleId id, uint64_t offset, bool ok) {
    if (marks_.empty()) return;
    const Mark m = marks_.back();
    marks_.pop_back();
    if (!m.at_target) return;
    if (!m.first) f_.truncate(m.items);
    if (ok) return;
    if (!m.first || f_.notes() == m.notes) {
      f_.note_known(offset, id);
    } else {
      f_.stand_for(m.items, id);
    }
  }

  FurthestFailure& f_;
  std::vector<Mark> marks_;
};

// While it lives, the memo protocol's events go to the collector; an exception out of the run
// restores them too.
class CollectScope {
 public:
  explicit CollectScope(Collector& c) : saved_(std::exchange(parser_state().events, &c)) {}
  ~CollectScope() {
    parser_state().events = saved_;
    parser_state().furthest.stop();
  }
  CollectScope(const CollectScope&) = delete;
  CollectScope& operator=(const CollectScope&) = delete;

 private:
  TraceSink* saved_;
};

}  // namespace

std::optional<FurthestRefusal> furthest_refusal(const std::function<void()>& rerun) {
  FurthestFailure& f = parser_state().furthest;
  if (!f.noted()) return std::nullopt;
  f.collect_at(f.offset());
  {
    Collector collector(f);
    CollectScope scope(collector);
    rerun();
  }
  FurthestRefusal out{f.offset(), {}, {}};
  out.expected = expected_items(f, &out.unnamed);
  return out;
}

}  // namespace ostrel::parser
