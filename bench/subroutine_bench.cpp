// Benchmarks of function and task declarations: a text of typical subroutines, one of which has a port
// default of thousands of terms, and that long default alone at several lengths. The port's type
// look-ahead reads the default, and the port takes it from the memo table. Each reports the peak resident
// set of the process so far (run one benchmark per process, with --benchmark_filter, to read it for that
// benchmark alone). The parses run on the large stack of a parse, as the library's entry runs them: a
// default of thousands of terms nests as deep.
#include <string>

#include "bench.hpp"
#include "large_stack.hpp"

namespace ostrel::parser {
namespace {

// function int big(input int x = a0 + a1 + ... + a<n-1>); big = x; endfunction
std::string long_default_text(size_t n) {
  std::string text = "function int big(input int x = ";
  for (size_t i = 0; i < n; ++i) {
    if (i) text += " + ";
    text += "a" + std::to_string(i);
  }
  return text + ");\n  big = x;\nendfunction\n";
}

// Functions and tasks as they stand in packages, classes and interfaces, with both body forms.
std::string typical_text(size_t count, size_t long_default) {
  static const char* const forms[] = {
      "function automatic logic [7:0] add%zu(input logic [7:0] a, input logic [7:0] b = 8'h1);\n"
      "  logic [7:0] sum;\n  sum = a + b;\n  add%zu = sum;\nendfunction : add%zu\n",
      "task automatic drive%zu(input int unsigned cycles, ref logic clk, output bit done);\n"
      "  done = 0;\n  repeat (cycles) begin\n    @(posedge clk);\n  end\n  done <= 1;\nendtask\n",
      "function void set%zu(uvm_object lhs, rhs);\n  lhs.copy(rhs);\nendfunction\n",
      "task t%zu;\n  input [3:0] a;\n  output b;\n  reg [3:0] tmp;\n  tmp = a;\n  b = ^tmp;\nendtask : "
      "t%zu\n",
      "function int unsigned count%zu(const ref int q[$], input int v = 0);\n  int n = 0;\n"
      "  foreach (q[i]) if (q[i] == v) n++;\n  return n;\nendfunction\n",
      "function C::T C::make%zu;\n  input string name;\n  make%zu = new(name);\nendfunction\n",
      "task static wait%zu(input time t);\n  #(t) $display(\"%%0t\", $time);\nendtask\n",
      "function bit [W-1:0] mask%zu(int unsigned n);\n  case (n)\n    0: return '0;\n"
      "    default: return (1 << n) - 1;\n  endcase\nendfunction\n",
  };
  std::string text;
  char buf[256];
  for (size_t i = 0; i < count; ++i) {
    if (i == count / 2 && long_default) {
      text += long_default_text(long_default);
      continue;
    }
    std::snprintf(buf, sizeof buf, forms[i % 8], i, i, i);
    text += buf;
  }
  return text;
}

// The subroutines of the text one after another, as the items of a package take them, with the memo
// table emptied first.
void parse_all(const std::string& text) {
  bench::parse_items(text, [](Span& s) {
    return bench::item(&function_declaration)(s) || bench::item(&task_declaration)(s);
  });
}

void BM_TypicalSubroutines(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = typical_text(count, 5000);
  for (auto _ : state) run_on_large_stack([&] { parse_all(text); });
  bench::set_processed(state, text.size(), count);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_TypicalSubroutines)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LongPortDefault(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string text = long_default_text(n);
  for (auto _ : state) run_on_large_stack([&] { parse_all(text); });
  bench::set_processed(state, text.size(), n);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_LongPortDefault)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
