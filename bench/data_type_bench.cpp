// Benchmark of the data type rule: a text of many typical declarations' types (vectors with dimensions,
// scoped class types, enums, type names), each followed by a name and ";".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/parser.hpp"

namespace ostrel::parser {
namespace {

std::string typical_text(size_t count) {
  static const char* const forms[] = {
      "logic [7:0]",
      "bit signed [3:0][7:0]",
      "int unsigned",
      "pkg%zu::cls",
      "uvm_pkg::uvm_sequence_item",
      "word_t [WIDTH-1:0]",
      "enum logic [1:0] { IDLE%zu, RUN, DONE = 2'b11 }",
      "a::b%zu::c",
      "string",
      "reg [N%zu-1:0]",
      "enum { RED%zu, GREEN, BLUE }",
      "logic",
      "virtual bus_if.mp",
      "my_t%zu",
      "byte unsigned",
      "logic [3:0][0:7]",
  };
  std::string text;
  char buf[96];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, forms[i % 16], i);
    text += buf;
    std::snprintf(buf, sizeof buf, " v%zu;", i);
    text += buf;
    text += i % 4 == 3 ? "\n" : " ";
  }
  return text;
}

void BM_TypicalDataTypes(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = typical_text(count);
  for (auto _ : state) {
    parser_state().memo.clear();
    Span s = Span::of(text);
    while (!s.empty()) {
      auto type = data_type(s);
      if (!type.ok()) break;
      auto name = variable_identifier(type.rest());
      if (!name.ok()) break;
      auto semi = symbol(name.rest(), ";");
      if (!semi.ok()) break;
      s = semi.rest();
    }
    if (!s.empty()) {
      std::fprintf(stderr, "data_type_bench: the text stopped at %llu\n",
                   static_cast<unsigned long long>(s.offset));
      std::abort();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_TypicalDataTypes)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

BENCHMARK_MAIN();
