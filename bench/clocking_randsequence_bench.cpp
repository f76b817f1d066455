// Benchmarks of a randsequence statement of many productions and a clocking block of many signals, each at
// several sizes, so that the time per production and per signal and the memory show how they grow.
//
// Neither nests: the productions and the clocking items are repetitions of one node, so the parse needs no
// more stack at ten thousand of them than at ten. The memory counter is the growth of the resident set over
// one parse (the tree and the memo table), measured before any benchmark runs, each in a child process of
// its own, so that no memory kept from an earlier parse serves it.
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// "randsequence (p0)", count productions of the usual kinds (weighted rules with code blocks, a code block
// with a declaration, if, repeat, a join, a case, a return type with ports), "endsequence".
std::string randsequence_text(size_t count) {
  static const char* const productions[] = {
      "p%zu : p%zu q := 2 | r := w { x++; };",
      "p%zu : { int i = 0; i++; } p%zu;",
      "p%zu : if (c) a else p%zu;",
      "void p%zu(int n) : repeat (n) p%zu | rand join (0.5) a b;",
      "p%zu : case (x) 0, 1: a; default: p%zu; endcase;",
  };
  std::string text = "randsequence (p0)\n";
  char buf[96];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, productions[i % 5], i, i + 1);
    text += "  ";
    text += buf;
    text += "\n";
  }
  return text + "endsequence";
}

// "clocking cb @(posedge clk);", a default skew, then direction items of one to three signals of the
// usual kinds, count signals in all, "endclocking : cb".
std::string clocking_text(size_t count) {
  std::string text = "clocking cb @(posedge clk);\n  default input #1step output #2;\n";
  char buf[128];
  size_t signals = 0;
  for (size_t i = 0; signals < count; ++i) {
    const size_t n = signals;
    size_t form = i % 4;
    if ((form == 1 && count - n < 2) || (form == 3 && count - n < 3)) form = 0;  // exactly count signals
    switch (form) {
      case 0:
        std::snprintf(buf, sizeof buf, "input s%zu;", n);
        signals += 1;
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "output #1 s%zu, s%zu = top.x%zu;", n, n + 1, n);
        signals += 2;
        break;
      case 2:
        std::snprintf(buf, sizeof buf, "input #1step output negedge #2 s%zu;", n);
        signals += 1;
        break;
      default:
        std::snprintf(buf, sizeof buf, "inout s%zu, s%zu, s%zu;", n, n + 1, n + 2);
        signals += 3;
        break;
    }
    text += "  ";
    text += buf;
    text += "\n";
  }
  return text + "endclocking : cb";
}

enum Kind { kRandsequence, kClocking };

void run(Kind kind, const std::string& text) {
  if (kind == kRandsequence) {
    bench::parse_whole(&randsequence_statement, text);
  } else {
    bench::parse_whole(&clocking_declaration, text);
  }
}

std::string text_of(Kind kind, size_t n) {
  return kind == kRandsequence ? randsequence_text(n) : clocking_text(n);
}

constexpr size_t kSizes[] = {2500, 5000, 10000};

void measure_memory() {
  for (Kind kind : {kRandsequence, kClocking}) {
    for (size_t n : kSizes)
      bench::growth().measure(
          kind, n, [&] { run(kind, text_of(kind, 8)); }, [&] { run(kind, text_of(kind, n)); });
  }
}

void time_runs(benchmark::State& state, Kind kind) {
  const size_t items = static_cast<size_t>(state.range(0));
  const std::string text = text_of(kind, items);
  for (auto _ : state) run(kind, text);
  bench::growth().show(state, kind, items);
  bench::set_processed(state, text.size(), items);
}

// Items are productions.
void BM_RandsequenceProductions(benchmark::State& state) { time_runs(state, kRandsequence); }
BENCHMARK(BM_RandsequenceProductions)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMillisecond);

// Items are signals.
void BM_ClockingSignals(benchmark::State& state) { time_runs(state, kClocking); }
BENCHMARK(BM_ClockingSignals)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(&ostrel::parser::measure_memory)
