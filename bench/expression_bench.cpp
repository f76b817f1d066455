// Benchmarks of the expression grammar: one long binary chain, and a text of many typical expressions.
//
// A binary chain nests one call level per operator, so each parse runs on a thread whose stack is
// sized for the input; the times are wall-clock times of that thread.
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// Stack for a chain of n terms: generous per nesting level, plus the framework's reserve.
size_t stack_for_terms(size_t n) { return bench::stack_for_levels(n, 8192); }

// t0 + t1 * t2 - t3 ... with a different operator and operand shape at each step.
std::string chain_text(size_t terms) {
  static const char* const ops[] = {" + ", " * ", " - ", " & ", " | ", " == ", " << ", " && "};
  static const char* const shapes[] = {"a%zu", "b%zu[3]", "8'h%zx", "c%zu.d"};
  std::string text;
  char buf[32];
  for (size_t i = 0; i < terms; ++i) {
    if (i) text += ops[i % 8];
    std::snprintf(buf, sizeof buf, shapes[i % 4], i);
    text += buf;
  }
  return text;
}

// Statement-sized expressions, each followed by ";".
std::string typical_text(size_t count) {
  static const char* const forms[] = {
      "a%zu + b * c",
      "x[3:0] == 4'b1010",
      "en ? d%zu : q",
      "f(a, b%zu) + 1",
      "{a, b[2], c%zu}",
      "~(m & n%zu) | k",
      "-x%zu",
      "cnt%zu >= 8'd200",
      "s.f[i%zu+:4]",
      "(p%zu || r) && !t",
      "{4{w%zu}}",
      "v%zu << 2",
      "$clog2(N%zu)",
      "a%zu ? b : c ? d : e",
      "data%zu[7:0] ^ mask",
      "i%zu",
  };
  std::string text;
  char buf[64];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, forms[i % 16], i);
    text += buf;
    text += i % 4 == 3 ? ";\n" : "; ";
  }
  return text;
}

void BM_BinaryChain(benchmark::State& state) {
  const size_t terms = static_cast<size_t>(state.range(0));
  const std::string text = chain_text(terms);
  for (auto _ : state) {
    bench::run_with_stack(stack_for_terms(terms), [&] { bench::parse_whole(&expression, text); });
  }
  bench::set_processed(state, text.size(), terms);
}
BENCHMARK(BM_BinaryChain)->Arg(10000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TypicalExpressions(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = typical_text(count);
  for (auto _ : state) {
    bench::run_with_stack(stack_for_terms(64),
                          [&] { bench::parse_items(text, bench::item(&expression, ";")); });
  }
  bench::set_processed(state, text.size(), count);
}
BENCHMARK(BM_TypicalExpressions)->Arg(5000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
