// Benchmarks of a constraint whose if/else-if chain has many arms, each arm nesting a braced set, and of
// a class of many items, each at several lengths, so that the time per arm or item and the memory show
// how they grow.
//
// The chain nests: every "else if" is the else part's set of the if before it, so the parse goes one
// level deeper per arm. The class is flat: its items are repetitions of one node. The memory counter is
// the growth of the resident set over one parse (the tree and the memo table), measured before any
// benchmark runs, each in a child process of its own, so that no memory kept from an earlier parse
// serves it.
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// "constraint c {", an if with arms - 1 "else if" arms and a final else, each arm a braced set of two
// constraints, "}".
std::string chain_text(size_t arms) {
  std::string text = "constraint c {\n";
  for (size_t i = 0; i < arms; ++i) {
    const std::string n = std::to_string(i);
    text += i ? "  else if (mode == " : "  if (mode == ";
    text += n + ") { len inside {[" + n + ":" + n + "+8]}; kind dist {0 := 1, [1:3] :/ " + n + "}; }\n";
  }
  return text + "  else { len == 0; }\n}";
}

// "class c;", count items of the usual kinds (rand properties, a constraint, a method, a constructor
// prototype, a parameter), "endclass".
std::string class_text(size_t count) {
  static const char* const items[] = {
      "rand bit [7:0] f%zu;",
      "constraint c%zu { f1 < 10; solve f1 before f2; f2 -> { f3 == 1; } }",
      "virtual function int m%zu(int a); return a + 1; endfunction",
      "protected static int g%zu = 2;",
      "extern task t%zu(input int a);",
      "localparam int P%zu = 4;",
  };
  std::string text = "class c;\n";
  char buf[128];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, items[i % 6], i);
    text += "  ";
    text += buf;
    text += "\n";
  }
  return text + "endclass";
}

enum Kind { kChain, kClass };
std::string text_of(Kind kind, size_t n) { return kind == kChain ? chain_text(n) : class_text(n); }

void run(Kind kind, const std::string& text) {
  if (kind == kChain) {
    bench::parse_whole(&constraint_declaration, text);
  } else {
    bench::parse_whole(&class_declaration, text);
  }
}

constexpr size_t kArms[] = {50, 100, 200};
constexpr size_t kItems[] = {2500, 5000, 10000};

void measure_memory() {
  for (size_t n : kArms)
    bench::growth().measure(
        kChain, n, [&] { run(kChain, chain_text(4)); }, [&] { run(kChain, chain_text(n)); });
  for (size_t n : kItems)
    bench::growth().measure(
        kClass, n, [&] { run(kClass, class_text(6)); }, [&] { run(kClass, class_text(n)); });
}

void time_runs(benchmark::State& state, Kind kind) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string text = text_of(kind, n);
  for (auto _ : state) run(kind, text);
  bench::growth().show(state, kind, n);
  bench::set_processed(state, text.size(), n);
}

void BM_ConstraintElseIfArms(benchmark::State& state) { time_runs(state, kChain); }
BENCHMARK(BM_ConstraintElseIfArms)
    ->Arg(kArms[0])
    ->Arg(kArms[1])
    ->Arg(kArms[2])
    ->Unit(benchmark::kMillisecond);

void BM_ClassItems(benchmark::State& state) { time_runs(state, kClass); }
BENCHMARK(BM_ClassItems)->Arg(kItems[0])->Arg(kItems[1])->Arg(kItems[2])->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(&ostrel::parser::measure_memory)
