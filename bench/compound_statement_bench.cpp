// Benchmarks of two long flat statements: a case statement of many items and an if/else-if chain of
// many arms, each at several lengths, so that the time per item and the memory show how they grow.
//
// Neither statement nests: the items and the arms are repetitions of one node, so the parse needs no
// more stack at ten thousand items than at ten. The memory counter is the growth of the resident set
// over one parse (the tree and the memo table), measured before any benchmark runs, each in a child
// process of its own, so that no memory kept from an earlier parse serves it.
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// "case (s)", count items of the usual kinds (one value, several values, a range of statements in a
// block), a default item, "endcase".
std::string case_text(size_t count) {
  static const char* const items[] = {
      "%zu: a = 1;",
      "%zu, 'hff: begin a = b; c <= d; end",
      "%zu: f(a);",
      "%zu: ;",
  };
  std::string text = "case (s)\n";
  char buf[64];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, items[i % 4], i);
    text += "  ";
    text += buf;
    text += "\n";
  }
  return text + "  default: a = 0;\nendcase";
}

// "if (s == 0) ...", count - 1 arms "else if (...) ...", a final "else".
std::string chain_text(size_t arms) {
  static const char* const conditions[] = {"s == %zu", "v matches tagged T%zu .x", "a[%zu] && b", "!e%zu"};
  std::string text;
  char buf[64];
  for (size_t i = 0; i < arms; ++i) {
    std::snprintf(buf, sizeof buf, conditions[i % 4], i);
    text += i ? "else if (" : "if (";
    text += buf;
    text += ") a = ";
    text += std::to_string(i);
    text += ";\n";
  }
  return text + "else a = 0;";
}

void run(const std::string& text) { bench::parse_whole(&statement, text); }

enum Kind { kCase, kChain };
std::string text_of(Kind kind, size_t n) { return kind == kCase ? case_text(n) : chain_text(n); }

constexpr size_t kSizes[] = {10000, 20000, 40000};

void measure_memory() {
  for (Kind kind : {kCase, kChain}) {
    for (size_t n : kSizes) {
      const std::string text = text_of(kind, n), warm_up = text_of(kind, 8);
      bench::growth().measure(
          kind, n, [&] { run(warm_up); }, [&] { run(text); });
    }
  }
}

void time_runs(benchmark::State& state, Kind kind) {
  const size_t items = static_cast<size_t>(state.range(0));
  const std::string text = text_of(kind, items);
  for (auto _ : state) run(text);
  bench::growth().show(state, kind, items);
  bench::set_processed(state, text.size(), items);
}

void BM_CaseItems(benchmark::State& state) { time_runs(state, kCase); }
BENCHMARK(BM_CaseItems)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

void BM_ElseIfArms(benchmark::State& state) { time_runs(state, kChain); }
BENCHMARK(BM_ElseIfArms)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(&ostrel::parser::measure_memory)
