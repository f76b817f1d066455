// Benchmarks of sequence expressions: a long chain of cycle delays, and sequences nested in parentheses
// under an "and" at every level. Each reports the peak resident set of the process so far (run one
// benchmark per process, with --benchmark_filter, to read it for that benchmark alone). The parses run
// on the large stack of a parse, as the library's entry runs them (a chain of thousands of operands
// nests as deep); the time is that of the parse alone.
#include <string>

#include "bench.hpp"
#include "large_stack.hpp"

namespace ostrel::parser {
namespace {

// a0 ##1 a1 ##1 ... ##1 a<n-1>
std::string delay_chain_text(size_t n) {
  std::string text = "a0";
  for (size_t i = 1; i < n; ++i) text += " ##1 a" + std::to_string(i);
  return text;
}

// ((...((a ##1 b) and c)...) and c), the "and" at `depth` levels.
std::string nested_text(size_t depth) {
  std::string text = "(a ##1 b)";
  for (size_t i = 0; i < depth; ++i) text = "(" + text + " and c)";
  return text;
}

// The time of each parse is taken on the parse's own thread, so that making that thread is not counted.
void run(benchmark::State& state, const std::string& text, size_t items) {
  for (auto _ : state) {
    double seconds = 0;
    run_on_large_stack(
        [&] { seconds = bench::seconds_of([&] { bench::parse_whole(&sequence_expr, text); }); });
    state.SetIterationTime(seconds);
  }
  bench::set_processed(state, text.size(), items);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

void BM_DelayChain(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  run(state, delay_chain_text(n), n);
}
BENCHMARK(BM_DelayChain)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_NestedParentheses(benchmark::State& state) {
  const size_t depth = static_cast<size_t>(state.range(0));
  run(state, nested_text(depth), depth);
}
BENCHMARK(BM_NestedParentheses)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
