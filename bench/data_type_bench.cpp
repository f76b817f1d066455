// Benchmark of the data type rule: a text of many typical declarations' types (vectors with dimensions,
// scoped class types, enums, type names), each followed by a name and ";".
#include <string>

#include "bench.hpp"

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
  const auto step = [](Span& s) {
    auto type = data_type(s);
    if (!type.ok()) return false;
    auto name = variable_identifier(type.rest());
    if (!name.ok()) return false;
    auto semi = symbol(name.rest(), ";");
    if (!semi.ok()) return false;
    s = semi.rest();
    return true;
  };
  for (auto _ : state) bench::parse_items(text, step);
  bench::set_processed(state, text.size(), count);
}
BENCHMARK(BM_TypicalDataTypes)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
