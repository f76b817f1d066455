// Benchmarks of the parser framework: tokens, white space, and memo hits and misses.
#include <string>

#include "bench.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {
namespace {

void BM_Symbol(benchmark::State& state) {
  const Span s = Span::of("(a");
  for (auto _ : state) benchmark::DoNotOptimize(symbol(s, "("));
}
BENCHMARK(BM_Symbol);

// The text opens with "(", so asking for "[" fails on the first character and the failure path is
// what gets timed.
void BM_SymbolMismatch(benchmark::State& state) {
  const Span s = Span::of("(a");
  for (auto _ : state) benchmark::DoNotOptimize(symbol(s, "["));
}
BENCHMARK(BM_SymbolMismatch);

void BM_Keyword(benchmark::State& state) {
  const Span s = Span::of("module m;");
  for (auto _ : state) {
    // Emptied inside the timed loop, so the clear counts towards the time; otherwise later
    // iterations could be answered from what the first one stored.
    parser_state().memo.clear();
    benchmark::DoNotOptimize(keyword(s, "module"));
  }
}
BENCHMARK(BM_Keyword);

void BM_KeywordWithComment(benchmark::State& state) {
  const Span s = Span::of("begin // note\n  x");
  for (auto _ : state) {
    parser_state().memo.clear();
    benchmark::DoNotOptimize(keyword(s, "begin"));
  }
}
BENCHMARK(BM_KeywordWithComment);

void BM_WhiteSpaceMiss(benchmark::State& state) {
  const std::string text(64, ' ');
  const Span s = Span::of(text);
  for (auto _ : state) {
    parser_state().memo.clear();
    benchmark::DoNotOptimize(white_space(s));
  }
}
BENCHMARK(BM_WhiteSpaceMiss);

void BM_MemoHit(benchmark::State& state) {
  const std::string text = "// a comment\n";
  const Span s = Span::of(text);
  // Emptied, then primed by one untimed call, so that the timed calls find the comment's result
  // already stored.
  parser_state().memo.clear();
  (void)comment(s);
  for (auto _ : state) benchmark::DoNotOptimize(comment(s));
}
BENCHMARK(BM_MemoHit);

// Uses the same text as BM_MemoHit but empties the table each time, so the gap between the two is
// the cost of clearing, parsing and storing.
void BM_MemoMissAndStore(benchmark::State& state) {
  const std::string text = "// a comment\n";
  const Span s = Span::of(text);
  for (auto _ : state) {
    parser_state().memo.clear();
    benchmark::DoNotOptimize(comment(s));
  }
}
BENCHMARK(BM_MemoMissAndStore);

void BM_MemoClearFull(benchmark::State& state) {
  for (auto _ : state) {
    MemoTable& memo = parser_state().memo;
    // The keys differ only in the running number, 0 to bound() - 1. The stores are timed together
    // with the clear.
    for (uint64_t i = 0; i < memo.bound(); ++i) memo.store_failure(MemoTable::key(1, i, false));
    memo.clear();
  }
  // An item is one stored entry: with a bound of 1000, 3 iterations would count 3000 items.
  state.SetItemsProcessed(state.iterations() * parser_state().memo.bound());
}
BENCHMARK(BM_MemoClearFull);

}  // namespace
}  // namespace ostrel::parser

// With nullptr no memory is measured beforehand; no benchmark here reads growth().
OSTREL_BENCH_MAIN(nullptr)
