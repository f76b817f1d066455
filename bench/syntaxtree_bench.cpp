// Benchmarks of the syntax tree core: copying nodes of any size, and walking a tree.
#include <ostrel/nodes.hpp>

#include "bench.hpp"

namespace ostrel {
namespace {

// Item i gets a Locate whose first value is i * 10 and whose last is 10, so item 3 holds {30, 1,
// 10}. The product is 32-bit; the largest count used here, 100000, ends at 999990 and fits.
PreprocessorText text_of(int64_t descriptions) {
  Vec<SourceDescription> items;
  auto& v = items.mut();
  v.reserve(descriptions);
  for (int64_t i = 0; i < descriptions; ++i) {
    v.emplace_back(SourceDescription::SourceDescriptionNotDirective{},
                   SourceDescriptionNotDirective(Locate{uint32_t(i) * 10, 1, 10}));
  }
  return PreprocessorText(items);
}

void BM_CopyLeaf(benchmark::State& state) {
  Symbol s(Locate{0, 1, 1}, {});
  for (auto _ : state) {
    Symbol copy = s;
    // Keeps the otherwise unused copy from being optimized away; its destruction is timed too.
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyLeaf);

void BM_CopyLargeNode(benchmark::State& state) {
  PreprocessorText text = text_of(state.range(0));
  for (auto _ : state) {
    PreprocessorText copy = text;
    benchmark::DoNotOptimize(copy);
  }
}
// The two sizes show whether the time of a copy grows with the item count.
BENCHMARK(BM_CopyLargeNode)->Arg(1)->Arg(100000);

void BM_CopyAnyNode(benchmark::State& state) {
  AnyNode node(text_of(state.range(0)));
  for (auto _ : state) {
    AnyNode copy = node;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyAnyNode)->Arg(100000);

void BM_WalkPerNode(benchmark::State& state) {
  PreprocessorText text = text_of(100000);
  // Summed over all iterations, because SetItemsProcessed takes the total for the run.
  int64_t nodes = 0;
  for (auto _ : state) {
    Iter it = RefNode(text).into_iter();
    while (it.next()) ++nodes;
  }
  state.SetItemsProcessed(nodes);
}
BENCHMARK(BM_WalkPerNode);

void BM_EventWalkPerNode(benchmark::State& state) {
  PreprocessorText text = text_of(100000);
  int64_t events = 0;
  for (auto _ : state) {
    EventIter it{RefNode(text)};
    while (it.next()) ++events;
  }
  // Two events count as one item, which makes the rate comparable with BM_WalkPerNode.
  state.SetItemsProcessed(events / 2);
}
BENCHMARK(BM_EventWalkPerNode);

}  // namespace
}  // namespace ostrel

OSTREL_BENCH_MAIN(nullptr)
