// The work of a parse counted in rule calls and memo hits, never in time, for the tests of how the work
// grows with the input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <ostrel/facade.hpp>

#include "framework/trace.hpp"
#include "large_stack.hpp"

namespace ostrel::testing {

// Counts the rules entered and the results served from the memo table.
struct WorkCount : parser::TraceSink {
  uint64_t work = 0;
  void enter(parser::RuleId, uint64_t) override { ++work; }
  void leave_ok(parser::RuleId, uint64_t, uint64_t) override {}
  void leave_fail(parser::RuleId, uint64_t, uint64_t) override {}
  void hit(parser::RuleId, uint64_t, bool, uint64_t) override { ++work; }
};

// The work of preprocessing and parsing text with options (a failed strict parse's second parse, which
// collects what was tried, included).
inline uint64_t work_of(const std::string& text, const Options& options = {}) {
  WorkCount count;
  run_on_large_stack([&] {
    const parser::TraceScope scope(&count);
    (void)kestle_str(text, "scaling.sv", {}, {}, options);
  });
  return count.work;
}

// Checks that the work grows linearly in a size n: from `first`, each doubling of n up to `last` adds at
// most twice what the doubling before added, and an eighth more for the few results that depend on n in
// other ways (a quadratic growth adds four times). `work(n)` measures; `unit` names n in a failure.
template <class Work>
void expect_linear_work(size_t first, size_t last, Work&& work, const char* unit) {
  uint64_t before = work(first);
  uint64_t previous = work(2 * first);
  for (size_t n = 4 * first; n <= last; n *= 2) {
    const uint64_t now = work(n);
    EXPECT_LE(8 * (now - previous), 17 * (previous - before))
        << unit << " " << n << ": " << now << " after " << previous << " and " << before;
    before = previous;
    previous = now;
  }
}

}  // namespace ostrel::testing
