// Benchmarks of data declarations: one declaration with a long initialiser, and a text of many typical
// declarations. Each reports the peak resident set of the process so far (run one benchmark per process,
// with --benchmark_filter, to read it for that benchmark alone).
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// logic [N-1:0] v = {a0, a1, ..., a<n-1>};
std::string initialiser_text(size_t n) {
  std::string text = "logic [N-1:0] v = {";
  for (size_t i = 0; i < n; ++i) {
    if (i) text += ", ";
    text += "a" + std::to_string(i);
  }
  text += "};";
  return text;
}

// Declarations as they stand in modules, packages and classes, one a line.
std::string typical_text(size_t count) {
  static const char* const forms[] = {
      "logic [7:0] a%zu = 8'h0;",
      "int unsigned cnt%zu;",
      "bit [3:0] b%zu [0:7];",
      "my_pkg::state_t st%zu;",
      "typedef logic [3:0] nib%zu_t;",
      "var v%zu = 1;",
      "static int s%zu = 2;",
      "string name%zu = \"x\";",
      "cls #(8) h%zu = new;",
      "real r%zu, q;",
      "const int K%zu = 4;",
      "import p%zu::*;",
      "struct packed { logic a; logic [2:0] b; } sp%zu;",
      "enum logic [1:0] { IDLE, RUN } e%zu;",
      "logic [W-1:0] mem%zu [DEPTH];",
      "int q%zu[$];",
  };
  std::string text;
  char buf[96];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, forms[i % 16], i);
    text += buf;
    text += '\n';
  }
  return text;
}

void BM_LongInitialiser(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string text = initialiser_text(n);
  for (auto _ : state) bench::parse_whole(&data_declaration, text);
  bench::set_processed(state, text.size(), n);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_LongInitialiser)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TypicalDeclarations(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = typical_text(count);
  for (auto _ : state) bench::parse_items(text, bench::item(&data_declaration));
  bench::set_processed(state, text.size(), count);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_TypicalDeclarations)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
