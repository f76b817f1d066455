// Benchmarks of the preprocessing engine on a generated file of 100,000 lines with macros and includes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ostrel/preprocess.hpp>

#include "bench.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr int kLines = 100000;
// Counts loop passes, not lines. As a multiple of 8 it puts each include right after an `endif;
// another value could drop one into the `ifdef branch, and bytes would then count a copy that is
// skipped.
constexpr int kIncludeEvery = 1000;  // lines between two includes of the part file

// The generated sources in a temporary directory that lives as long as the program.
struct Sources {
  fs::path dir;
  fs::path top;
  std::vector<fs::path> include_paths;
  uint64_t bytes = 0;  // source bytes one run reads: the top file and every included copy

  Sources() {
    dir = fs::temp_directory_path() / ("ostrel-pp-bench-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would otherwise mix its files with
    // these.
    fs::remove_all(dir);
    fs::create_directories(dir / "inc");
    include_paths = {dir / "inc"};

    // REG covers a default argument that is itself a macro and a `` paste: `REG(r0) gives logic
    // [32-1:0] r0_q. FLOP covers a body continued over a second line.
    const std::string defs =
        "`ifndef DEFS_SVH\n"
        "`define DEFS_SVH\n"
        "`define WIDTH 32\n"
        "`define ADD(a, b) ((a) + (b))\n"
        "`define REG(name, w = `WIDTH) logic [w-1:0] name``_q;\n"
        "`define FLOP(clk, d, q) always_ff @(posedge clk) q <= d; \\\n"
        "  // registered\n"
        "`endif\n";
    std::string part;
    for (int i = 0; i < 20; ++i)
      part += "  wire [`WIDTH-1:0] part_" + std::to_string(i) + "; // from the part file\n";
    write("inc/defs.svh", defs);
    write("inc/part.svh", part);

    std::string text = "`include \"defs.svh\"\nmodule top(input logic clk);\n";
    uint64_t included = defs.size();
    int lines = 2;
    // Stops one line short to leave room for endmodule: 2 opening lines, 99,898 passes and 99
    // includes make 99,999.
    for (int i = 0; lines < kLines - 1; ++i, ++lines) {
      const std::string n = std::to_string(i);
      switch (i % 8) {
        case 0:
          text += "  `REG(r" + n + ")\n";
          break;
        case 1:
          text += "  assign s" + n + " = `ADD(a" + n + ", b" + n + ");\n";
          break;
        case 2:
          text += "  `FLOP(clk, d" + n + ", q" + n + ")\n";
          break;
        case 3:
          // Neither generated file defines FAST, so the `else branch is the one kept. Cases 3 to 7
          // form one group and must stay in this order.
          text += "`ifdef FAST\n";
          break;
        case 4:
          text += "  assign f" + n + " = a & b; /* fast path */\n";
          break;
        case 5:
          text += "`else\n";
          break;
        case 6:
          text += "  assign f" + n + " = a | b; // slow path\n";
          break;
        case 7:
          text += "`endif\n";
          break;
      }
      if (i % kIncludeEvery == kIncludeEvery - 1) {
        text += "`include <part.svh>\n";
        included += part.size();
        ++lines;
      }
    }
    text += "endmodule\n";
    top = write("top.sv", text);
    bytes = text.size() + included;
  }
  ~Sources() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would terminate the program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  fs::path write(const std::string& rel, const std::string& content) const {
    const fs::path p = dir / rel;
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned. Binary mode keeps the size on disk equal to content.size().
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
};

const Sources& sources() {
  // Built on the first call, so repeated runs of the benchmark share one set of files.
  static const Sources s;
  return s;
}

void BM_PreprocessFile(benchmark::State& state) {
  // Fetched before the loop so that generating the files is not timed.
  const Sources& s = sources();
  for (auto _ : state) {
    Expected<Preprocessed> r = preprocess(s.top, {}, s.include_paths);
    if (!r) {
      state.SkipWithError(to_string(r.error()).c_str());
      break;
    }
    benchmark::DoNotOptimize(r.value().text.text().data());
  }
  bench::set_processed(state, s.bytes, 1);
}
BENCHMARK(BM_PreprocessFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel

OSTREL_BENCH_MAIN(nullptr)
