// Benchmarks of select expressions: a condition nested in parentheses at several depths, and a with
// operand whose filter has thousands of terms before "&& binsof(b)", at several lengths. Every form of a
// select expression is tried at each position and answered from the memo table the second time, so both
// must grow linearly; each run also checks the tree it gets. Each reports the peak resident set of the
// process so far (run one benchmark per process, with --benchmark_filter, to read it for that benchmark
// alone). The long filter is parsed on the large stack of a parse, as the library's entry runs it: its
// terms nest as deep; fifty parentheses fit the stack of the benchmark's own thread.
#include <string>

#include "bench.hpp"
#include "large_stack.hpp"

namespace ostrel::parser {
namespace {

// ((...(binsof(a) && binsof(b))...)), the and form nested `depth` parentheses deep.
std::string nested_text(size_t depth) {
  return std::string(depth, '(') + "binsof(a) && binsof(b)" + std::string(depth, ')');
}

// binsof(a) with (x0 + x1 + ... + x<n-1>) && binsof(b)
std::string wide_with_text(size_t n) {
  std::string text = "binsof(a) with (";
  for (size_t i = 0; i < n; ++i) {
    if (i) text += " + ";
    text += "x" + std::to_string(i);
  }
  return text + ") && binsof(b)";
}

// The select expression of the whole text, with the memo table emptied first.
SelectExpression parse(const std::string& text) {
  parser_state().memo.clear();
  auto r = select_expression(Span::of(text));
  if (!r.ok() || r.rest().offset != text.size()) bench::wrong("the text did not parse whole");
  return r.take_node();
}

void BM_NestedParenSelect(benchmark::State& state) {
  const size_t depth = static_cast<size_t>(state.range(0));
  const std::string text = nested_text(depth);
  for (auto _ : state) {
    SelectExpression e = parse(text);
    for (size_t i = 0; i < depth; ++i) {
      if (e.index() != SelectExpression::SelectExpressionParen::index)
        bench::wrong("a level is no paren form");
      SelectExpression inner = e.get<SelectExpression::SelectExpressionParen>().expr.inner;
      e = std::move(inner);
    }
    if (e.index() != SelectExpression::SelectExpressionAnd::index)
      bench::wrong("the innermost is no and form");
  }
  bench::set_processed(state, text.size(), depth);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_NestedParenSelect)->DenseRange(10, 50, 10)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WideWithAnd(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string text = wide_with_text(n);
  for (auto _ : state) {
    run_on_large_stack([&] {
      const SelectExpression e = parse(text);
      if (e.index() != SelectExpression::SelectExpressionAnd::index) bench::wrong("the root is no and form");
      const auto& both = e.get<SelectExpression::SelectExpressionAnd>();
      if (both.left.index() != SelectExpression::SelectExpressionWith::index)
        bench::wrong("the left is no with form");
      if (both.right.index() != SelectExpression::SelectCondition::index)
        bench::wrong("the right is no condition");
    });
  }
  bench::set_processed(state, text.size(), n);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_WideWithAnd)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
