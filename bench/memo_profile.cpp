// memo_profile FILE...: the memoised calls of whole parses, per input byte and per rule, and which rules'
// memo entries are ever asked for again at the same position.
//
// Each file is preprocessed on its own (no macros from the files before it) and parsed with the top
// rule, as kestle does, while a trace sink counts the events of the memo protocol. A call refused by its
// rule's first-byte set makes no event and is not counted. For each rule: its calls (bodies run plus
// memo hits), its hits, and its repeats: bodies run at a position where the same rule's body ran before
// in the same parse (its entry was evicted, or never stored). A rule with neither hits nor repeats gains
// nothing from its memo entries.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include <ostrel/preprocess.hpp>

#include "framework/memo.hpp"
#include "framework/top.hpp"
#include "framework/trace.hpp"
#include "large_stack.hpp"

namespace ostrel::parser {
namespace {

struct Counts {
  uint64_t bodies = 0, node_hits = 0, failure_hits = 0, repeats = 0;
  uint64_t calls() const { return bodies + node_hits + failure_hits; }
};

class Counter : public TraceSink {
 public:
  void enter(RuleId id, uint64_t offset) override {
    Counts& c = at(id);
    ++c.bodies;
    if (!seen_.insert((uint64_t{id} << 40) | offset).second) ++c.repeats;
  }
  void leave_ok(RuleId, uint64_t, uint64_t) override {}
  void leave_fail(RuleId, uint64_t, uint64_t) override {}
  void hit(RuleId id, uint64_t, bool node, uint64_t) override {
    ++(node ? at(id).node_hits : at(id).failure_hits);
  }

  void next_file() { seen_.clear(); }
  const std::vector<Counts>& rules() const { return rules_; }

 private:
  Counts& at(RuleId id) {
    if (id >= rules_.size()) rules_.resize(id + 1);
    return rules_[id];
  }
  std::vector<Counts> rules_;
  std::unordered_set<uint64_t> seen_;
};

int profile(const std::vector<std::filesystem::path>& paths) {
  Counter counter;
  uint64_t bytes = 0;
  for (const std::filesystem::path& path : paths) {
    bool parsed = false;
    run_on_large_stack([&] {
      Expected<Preprocessed> pre = preprocess(path, {}, {});
      if (!pre) return;
      const std::string_view text = pre.value().text.text();
      bytes += text.size();
      TraceScope scope(&counter);
      parsed = ostrel(Span::of(text)).ok();
      parser_state().memo.clear();
    });
    counter.next_file();
    if (!parsed) {
      std::fprintf(stderr, "memo_profile: %s did not parse\n", path.c_str());
      return 1;
    }
  }
  std::vector<RuleId> ids;
  Counts total;
  for (RuleId id = 0; id < counter.rules().size(); ++id) {
    const Counts& c = counter.rules()[id];
    if (!c.calls()) continue;
    ids.push_back(id);
    total.bodies += c.bodies;
    total.node_hits += c.node_hits;
    total.failure_hits += c.failure_hits;
    total.repeats += c.repeats;
  }
  std::sort(ids.begin(), ids.end(),
            [&](RuleId a, RuleId b) { return counter.rules()[a].calls() > counter.rules()[b].calls(); });
  const double per_byte = bytes ? 1.0 / static_cast<double>(bytes) : 0;
  std::printf("%" PRIu64 " bytes parsed; memoised calls %" PRIu64
              " (%.2f a byte): bodies %.2f, node hits %.3f, "
              "failure hits %.3f, repeats %.3f a byte\n",
              bytes, total.calls(), total.calls() * per_byte, total.bodies * per_byte,
              total.node_hits * per_byte, total.failure_hits * per_byte, total.repeats * per_byte);
  uint64_t unhit_calls = 0;
  size_t unhit_rules = 0;
  for (RuleId id : ids) {
    const Counts& c = counter.rules()[id];
    if (!c.node_hits && !c.failure_hits && !c.repeats) {
      unhit_calls += c.calls();
      ++unhit_rules;
    }
  }
  std::printf("%zu rules called; %zu of them never hit nor repeated, with %.1f%% of the calls\n\n",
              ids.size(), unhit_rules, total.calls() ? 100.0 * unhit_calls / total.calls() : 0);
  std::printf("%-44s %12s %8s %9s %9s %9s\n", "rule", "calls", "a byte", "node hit", "fail hit", "repeats");
  for (RuleId id : ids) {
    const Counts& c = counter.rules()[id];
    const std::string_view key = rule_key_text(id);
    std::printf("%-44.*s %12" PRIu64 " %8.4f %9" PRIu64 " %9" PRIu64 " %9" PRIu64 "\n",
                static_cast<int>(key.size()), key.data(), c.calls(), c.calls() * per_byte, c.node_hits,
                c.failure_hits, c.repeats);
  }
  return 0;
}

}  // namespace
}  // namespace ostrel::parser

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: memo_profile FILE...\n");
    return 2;
  }
  return ostrel::parser::profile(std::vector<std::filesystem::path>(argv + 1, argv + argc));
}
