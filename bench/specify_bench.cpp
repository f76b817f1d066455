// Benchmark of the specify section: a thousand thirty-item specify blocks, as the cells of a library hold
// them, parsed one after the other in one text with one memo table, as a file is. It reports the peak
// resident set of the process so far (run it alone, with --benchmark_filter, to read it for itself).
// The whole-file figures through kestle come from bench/whole_runs.py specify_cells.
#include <iterator>
#include <string>

#include "bench.hpp"

namespace ostrel::parser {
namespace {

// The thirty items of gen_specify_cells.py; %s is a delay, %m a min:typ:max delay.
const char* const kItems[] = {
    "specparam tsu = %s, th = %s;",
    "specparam tpd = %m, tw = %s;",
    "specparam PATHPULSE$ = (%s, %s);",
    "specparam PATHPULSE$D $Q = (%s);",
    "pulsestyle_ondetect Q;",
    "showcancelled Q, QN;",
    "(D => Q) = (%s, %s);",
    "(SI +=> QN) = %s;",
    "(D, SI *> Q, QN) = (%m, %m);",
    "(posedge CLK => (Q +: D)) = (%s, %s);",
    "(negedge CLK *> (Q, QN : D)) = %s;",
    "if (!RN) (RN => Q) = (%m, %m);",
    "if (SE && !RN) (posedge CLK => (Q : SI)) = (%s, %s);",
    "ifnone (CLK, RN *> Q) = (tpd, tpd);",
    "(CLK => (QN -: D)) = %s;",
    "$setup(D, posedge CLK &&& EN, tsu, notifier);",
    "$hold(posedge CLK &&& EN, D, th, notifier);",
    "$setuphold(posedge CLK, posedge D, %m, %m, notifier, , , CLK_d, D_d);",
    "$setuphold(posedge CLK, negedge D, %s, %s, notifier, EN, EN, CLK_d[0:0:0], D_d);",
    "$recovery(posedge RN, posedge CLK, %s);",
    "$removal(posedge RN, posedge CLK, %s, notifier);",
    "$recrem(posedge RN, posedge CLK, %s, %s, notifier, , , RN_d, CLK_d);",
    "$skew(posedge CLK, negedge CLK, %s);",
    "$timeskew(posedge CLK, negedge CLK, %s, notifier, 1, 0);",
    "$fullskew(posedge CLK, negedge CLK, %s, %s, notifier);",
    "$period(posedge CLK, %s, notifier);",
    "$width(negedge CLK &&& RN, %m, 0, notifier);",
    "$width(posedge CLK, tw, 0);",
    "$nochange(posedge CLK, D, 0, 0, notifier);",
    "$setup(SI, edge [01, 0x] CLK &&& (SE == 1'b1), tsu);",
};

// `count` specify blocks of the thirty items, their delays varied from block to block.
std::string blocks_text(size_t count) {
  std::string text;
  unsigned n = 1;
  auto delay = [&n] {
    n = n * 1103515245u + 12345u;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0.%03u", (n >> 8) % 1000);
    return std::string(buf);
  };
  for (size_t b = 0; b < count; ++b) {
    text += "specify\n";
    for (const char* item : kItems) {
      text += "    ";
      for (const char* p = item; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
          text += delay();
          ++p;
        } else if (p[0] == '%' && p[1] == 'm') {
          text += delay() + ":" + delay() + ":" + delay();
          ++p;
        } else {
          text += *p;
        }
      }
      text += '\n';
    }
    text += "endspecify\n";
  }
  return text;
}

void BM_SpecifyBlocks(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = blocks_text(count);
  for (auto _ : state) bench::parse_items(text, bench::item(&specify_block));
  bench::set_processed(state, text.size(), count * std::size(kItems));
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_SpecifyBlocks)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

OSTREL_BENCH_MAIN(nullptr)
