// Benchmarks of the property grammar: properties nested in parentheses under "not", and one long chain
// of "until" operands.
//
// Both nest one call level per operand, so each parse runs on a thread whose stack is sized for the
// input; the times are wall-clock times of the parse alone, taken on that thread, without the thread's
// start. The memory counter is the growth of the resident
// set over one parse, measured before any benchmark runs, each in a child process of its own.
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// not (not (... not (a |-> b) ...)), depth times "not (".
std::string nested_text(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "not (";
  text += "a |-> b";
  text.append(depth, ')');
  return text;
}

// a0 until a1 until ... until a(n-1)
std::string until_text(size_t operands) {
  std::string text;
  char buf[32];
  for (size_t i = 0; i < operands; ++i) {
    if (i) text += " until ";
    std::snprintf(buf, sizeof buf, "a%zu", i);
    text += buf;
  }
  return text;
}

struct Workload {
  std::string text;
  size_t stack;
};

Workload nested_workload(size_t depth) { return {nested_text(depth), bench::stack_for_levels(depth)}; }
Workload until_workload(size_t operands) { return {until_text(operands), bench::stack_for_levels(operands)}; }

// One parse of the whole text with property_expr on a thread of its own, in seconds; stops the program
// when the text does not parse whole.
double run(const Workload& w) {
  double seconds = 0;
  bench::run_with_stack(
      w.stack, [&] { seconds = bench::seconds_of([&] { bench::parse_whole(&property_expr, w.text); }); });
  return seconds;
}

constexpr size_t kDepths[] = {25, 50, 100, 200};
constexpr size_t kOperands[] = {2500, 5000, 10000};

void measure_memory() {
  for (size_t n : kDepths)
    bench::growth().measure(
        0, n, [] { run(nested_workload(2)); }, [n] { run(nested_workload(n)); });
  for (size_t n : kOperands)
    bench::growth().measure(
        1, n, [] { run(until_workload(2)); }, [n] { run(until_workload(n)); });
}

void time_runs(benchmark::State& state, int kind, const Workload& w, size_t items) {
  for (auto _ : state) state.SetIterationTime(run(w));
  bench::growth().show(state, kind, items);
  bench::set_processed(state, w.text.size(), items);
}

void BM_NestedNotParentheses(benchmark::State& state) {
  const size_t depth = static_cast<size_t>(state.range(0));
  time_runs(state, 0, nested_workload(depth), depth);
}
BENCHMARK(BM_NestedNotParentheses)
    ->Arg(kDepths[0])
    ->Arg(kDepths[1])
    ->Arg(kDepths[2])
    ->Arg(kDepths[3])
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_UntilChain(benchmark::State& state) {
  const size_t operands = static_cast<size_t>(state.range(0));
  time_runs(state, 1, until_workload(operands), operands);
}
BENCHMARK(BM_UntilChain)
    ->Arg(kOperands[0])
    ->Arg(kOperands[1])
    ->Arg(kOperands[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(&ostrel::parser::measure_memory)
