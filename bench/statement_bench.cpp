// Benchmarks of the statement grammar: a sequential block of many mixed statements, and one long chain
// of events joined by "or".
//
// A chain of events nests one call level per operand, so each parse runs on a thread whose stack is sized
// for the input; the times are wall-clock times of that thread. The memory counter is the growth of the
// resident set over one parse (the tree, the memo table and the parse's stack), measured before any
// benchmark runs, each in a child process of its own, so that no memory kept from an earlier parse
// serves it.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "framework/parser.hpp"
#include "resident_memory.hpp"

namespace ostrel::parser {
namespace {

// Runs fn on a new thread with a stack of the given size and waits for it.
void run_with_stack(size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)) != 0) {
    std::fprintf(stderr, "statement_bench: cannot start a thread with %zu bytes of stack\n", bytes);
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Stack for n nested levels: generous per level, plus the framework's reserve.
size_t stack_for_levels(size_t n) { return n * 8192 + (64u << 20); }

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
  bool (*parse)(const std::string&);
};

template <class T, PResult<T> (*Rule)(Span)>
bool parses_whole(const std::string& text) {
  parser_state().memo.clear();
  bool whole = false;
  {
    auto r = Rule(Span::of(text));
    whole = r.ok() && r.rest().offset == text.size();
  }
  parser_state().memo.clear();
  return whole;
}

void run(const Workload& w) {
  run_with_stack(w.stack, [&] {
    if (!w.parse(w.text)) {
      std::fprintf(stderr, "statement_bench: the text did not parse\n");
      std::abort();
    }
  });
}

Workload block_workload(size_t count) {
  return {block_text(count), stack_for_levels(64), &parses_whole<Statement, &statement>};
}
Workload chain_workload(size_t operands) {
  return {chain_text(operands), stack_for_levels(operands),
          &parses_whole<EventExpression, &event_expression>};
}

std::map<std::pair<int, size_t>, double>& growth_table() {
  static std::map<std::pair<int, size_t>, double> table;
  return table;
}

constexpr size_t kSizes[] = {10000, 20000};

void measure_memory() {
  for (size_t n : kSizes) {
    const Workload block = block_workload(n), block_warm_up = block_workload(12);
    const Workload chain = chain_workload(n), chain_warm_up = chain_workload(4);
    growth_table()[{0, n}] = bench::resident_growth_mb([&] { run(block_warm_up); }, [&] { run(block); });
    growth_table()[{1, n}] = bench::resident_growth_mb([&] { run(chain_warm_up); }, [&] { run(chain); });
  }
}

void time_runs(benchmark::State& state, int kind, const Workload& w, size_t items) {
  for (auto _ : state) run(w);
  state.counters["resident_MB"] = growth_table()[{kind, items}];
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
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

int main(int argc, char** argv) {
  ostrel::parser::measure_memory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
