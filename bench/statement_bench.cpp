// Benchmarks of the statement grammar: a sequential block of many mixed statements, and one long chain
// of events joined by "or".
//
// A chain of events nests one call level per operand, so each parse runs on a thread whose stack is sized
// for the input; the times are wall-clock times of that thread. The memory counter is the growth of the
// resident set over one parse (the tree, the memo table and the parse's stack), measured before any
// benchmark runs, each in a child process of its own, so that no memory kept from an earlier parse
// serves it.
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// "begin", count statements of the usual kinds (assignments, calls, timing controls, increments, a
// nested block), "end".
std::string block_text(size_t count) {
  static const char* const forms[] = {
      "a%zu = b + 1;",
      "x[3:0] <= y%zu;",
      "c%zu += 2;",
      "f(a, b%zu);",
      "$display(\"v=%%d\", v%zu);",
      "obj%zu.m();",
      "#5 q%zu = d;",
      "@(posedge clk) q <= d%zu;",
      "@* y%zu = a & b;",
      "i%zu++;",
      "begin t%zu = 0; end",
      "s.f[i%zu] = #1 r;",
  };
  std::string text = "begin\n";
  char buf[64];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, forms[i % 12], i);
    text += "  ";
    text += buf;
    text += "\n";
  }
  return text + "end";
}

// e0 or posedge c1 or s2.x iff en or negedge r3 or ...
std::string chain_text(size_t operands) {
  static const char* const shapes[] = {"e%zu", "posedge c%zu", "s%zu.x iff en", "negedge r%zu"};
  std::string text;
  char buf[32];
  for (size_t i = 0; i < operands; ++i) {
    if (i) text += " or ";
    std::snprintf(buf, sizeof buf, shapes[i % 4], i);
    text += buf;
  }
  return text;
}

// One parse of a whole text on a thread of its own; stops the program when the text does not parse.
struct Workload {
  std::string text;
  size_t stack;
  void (*parse)(const std::string&);
};

template <class T, PResult<T> (*Rule)(const Span&)>
void parse_whole(const std::string& text) {
  bench::parse_whole(Rule, text);
}

void run(const Workload& w) {
  bench::run_with_stack(w.stack, [&] { w.parse(w.text); });
}

Workload block_workload(size_t count) {
  return {block_text(count), bench::stack_for_levels(64, 8192), &parse_whole<Statement, &statement>};
}
Workload chain_workload(size_t operands) {
  return {chain_text(operands), bench::stack_for_levels(operands, 8192),
          &parse_whole<EventExpression, &event_expression>};
}

constexpr size_t kSizes[] = {10000, 20000};

void measure_memory() {
  for (size_t n : kSizes) {
    const Workload block = block_workload(n), block_warm_up = block_workload(12);
    const Workload chain = chain_workload(n), chain_warm_up = chain_workload(4);
    bench::growth().measure(
        0, n, [&] { run(block_warm_up); }, [&] { run(block); });
    bench::growth().measure(
        1, n, [&] { run(chain_warm_up); }, [&] { run(chain); });
  }
}

void time_runs(benchmark::State& state, int kind, const Workload& w, size_t items) {
  for (auto _ : state) run(w);
  bench::growth().show(state, kind, items);
  bench::set_processed(state, w.text.size(), items);
}

void BM_BlockOfStatements(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  time_runs(state, 0, block_workload(count), count);
}
BENCHMARK(BM_BlockOfStatements)->Arg(kSizes[0])->Arg(kSizes[1])->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventOrChain(benchmark::State& state) {
  const size_t operands = static_cast<size_t>(state.range(0));
  time_runs(state, 1, chain_workload(operands), operands);
}
BENCHMARK(BM_EventOrChain)->Arg(kSizes[0])->Arg(kSizes[1])->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(&ostrel::parser::measure_memory)
