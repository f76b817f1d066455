// Benchmarks of user-defined primitives and gate-level cells: a library of primitives with their tables,
// and the gate and primitive instances of cell bodies. Each reports the peak resident set of the process
// so far (run one benchmark per process, with --benchmark_filter, to read it for that benchmark alone).
// bench/whole_runs.py cells times whole runs of kestle on a library of the same kind.
#include <random>
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// `count` primitives, combinational and sequential in turn, each with a table of `rows` rows.
std::string udp_library(size_t count, size_t rows) {
  static const char* const levels[] = {"0", "1", "x", "?", "b"};
  static const char* const edges[] = {"r", "f", "p", "n", "*", "(01)", "(10)", "(0x)", "(x1)", "(?0)"};
  static const char* const outputs[] = {"0", "1", "x"};
  std::mt19937 rng(1);
  auto pick = [&](auto& items) { return items[rng() % std::size(items)]; };
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const bool sequential = i % 2 == 1;
    const size_t inputs = 2 + rng() % 4;
    std::string names;
    for (size_t k = 0; k < inputs; ++k) names += ", i" + std::to_string(k);
    text += "primitive udp" + std::to_string(i) + " (q" + names + ");\n  output q;\n";
    if (sequential) text += "  reg q;\n";
    text += "  input " + names.substr(2) + ";\n";
    if (sequential) text += "  initial q = 1'b0;\n";
    text += "  table\n";
    for (size_t r = 0; r < rows; ++r) {
      const size_t edge = sequential && rng() % 5 < 3 ? rng() % inputs : inputs;
      text += "   ";
      for (size_t k = 0; k < inputs; ++k) {
        text += ' ';
        text += k == edge ? pick(edges) : pick(levels);
      }
      if (sequential) {
        text += std::string(" : ") + pick(levels) + " : " + (rng() % 4 ? pick(outputs) : "-") + " ;\n";
      } else {
        text += std::string(" : ") + pick(outputs) + " ;\n";
      }
    }
    text += "  endtable\nendprimitive\n";
  }
  return text;
}

void BM_UdpLibrary(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = udp_library(count, 50);
  for (auto _ : state) bench::parse_items(text, bench::item(&udp_declaration));
  bench::set_processed(state, text.size(), count);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_UdpLibrary)->Arg(1000)->Unit(benchmark::kMillisecond);

// The instances of `count` cell bodies: gates with strengths and delays, switches, pull sources and
// primitive instances that module instantiation does not take (with a delay value, or unnamed). The
// instances have no names, so that only the rules of gate and primitive instances are measured.
std::string cell_instances(size_t count) {
  static const char* const statements[] = {
      "nand (strong0, weak1) #(1, 2) (n0, A, B), (n1, C, D);\n",
      "bufif1 #3 (n2, n0, EN);\n",
      "pullup (pull1) (n3);\n",
      "and #1 (n4, n0, n1, n2);\n",
      "not (n3, n5, n4);\n",
      "nmos #(1, 2, 3) (n1, n2, EN);\n",
      "rcmos (n2, n3, A, B);\n",
      "tranif1 #2 (n0, n4, EN);\n",
      "pulldown (strong0) (n4);\n",
      "udp_dff #1 (Q, D, CLK, RST, , VPWR, VGND);\n",
      "udp_mux (n0, A, B, S);\n",
  };
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    for (const char* statement : statements) text += statement;
  }
  return text;
}

void BM_CellInstances(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = cell_instances(count);
  // As module items try them: a gate first, then a primitive instance.
  const auto step = [](Span& s) {
    return bench::item(&gate_instantiation)(s) || bench::item(&udp_instantiation)(s);
  };
  for (auto _ : state) bench::parse_items(text, step);
  bench::set_processed(state, text.size(), count);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_CellInstances)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
