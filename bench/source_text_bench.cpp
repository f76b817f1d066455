// Benchmarks of the source text around tokens, asked for every token of a file as a language server does:
// the time of one pass grows with the file, not with the file times its tokens.
#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/source_text.hpp>

#include "bench.hpp"

namespace ostrel {
namespace {

// A module of `lines` wires, each with a macro use, a comment and a group not taken.
std::string module_text(int64_t lines) {
  std::string text = "`define ONE 1\nmodule m;\n";
  for (int64_t i = 0; i < lines; ++i) {
    text += "  wire w" + std::to_string(i) + " = `ONE; // c\n`ifdef NOPE\nx\n`endif\n";
  }
  return text + "endmodule\n";
}

// source_between of every two neighbouring tokens and source_after of every token, on a tree parsed once;
// each iteration asks of a new copy of the tree, whose first call makes the file again.
void BM_SourceAroundEveryToken(benchmark::State& state) {
  const std::string text = module_text(state.range(0));
  const Expected<Parsed> parsed = kestle_str(text, "m.sv", {}, {});
  if (!parsed) bench::wrong("the generated module does not parse");
  const std::vector<Locate> all = tokens(parsed.value().tree);
  for (auto _ : state) {
    state.PauseTiming();
    const SyntaxTree tree(parsed.value().tree.root(), parsed.value().tree.text());
    state.ResumeTiming();
    size_t bytes = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      bytes += source_between(tree, all[i], all[i + 1]).value_or("").size();
      bytes += source_after(tree, all[i]).value_or("").size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  bench::set_processed(state, text.size(), all.size());
}
BENCHMARK(BM_SourceAroundEveryToken)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel

OSTREL_BENCH_MAIN(nullptr)
