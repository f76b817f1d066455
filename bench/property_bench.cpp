// Benchmarks of the property grammar: properties nested in parentheses under "not", and one long chain
// of "until" operands.
//
// Both nest one call level per operand, so each parse runs on a thread whose stack is sized for the
// input; the times are wall-clock times of the parse alone, taken on that thread, without the thread's
// start. The memory counter is the growth of the resident
// set over one parse, measured before any benchmark runs, each in a child process of its own.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "framework/parser.hpp"

namespace ostrel::parser {
namespace {

// Runs fn on a new thread with a stack of the given size and waits for it.
void run_with_stack(size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)) != 0) {
    std::fprintf(stderr, "property_bench: cannot start a thread with %zu bytes of stack\n", bytes);
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Stack for n nested levels: generous per level, plus the framework's reserve.
size_t stack_for_levels(size_t n) { return n * 16384 + (64u << 20); }

// not (not (... not (a |-> b) ...)), depth times "not (".
std::string nested_text(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "not (";
  text += "a |-> b";
  text.append(depth, ')');
  return text;
}

// a0 until a1 until ... until a(n-1)
std::string until_text(size_t operands) {
  std::string text;
  char buf[32];
  for (size_t i = 0; i < operands; ++i) {
    if (i) text += " until ";
    std::snprintf(buf, sizeof buf, "a%zu", i);
    text += buf;
  }
  return text;
}

struct Workload {
  std::string text;
  size_t stack;
};

Workload nested_workload(size_t depth) { return {nested_text(depth), stack_for_levels(depth)}; }
Workload until_workload(size_t operands) { return {until_text(operands), stack_for_levels(operands)}; }

// One parse of the whole text with property_expr on a thread of its own, in seconds; stops the program
// when the text does not parse whole.
double run(const Workload& w) {
  double seconds = 0;
  run_with_stack(w.stack, [&] {
    parser_state().memo.clear();
    bool whole = false;
    const auto start = std::chrono::steady_clock::now();
    {
      auto r = property_expr(Span::of(w.text));
      whole = r.ok() && r.rest().offset == w.text.size();
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    parser_state().memo.clear();
    if (!whole) {
      std::fprintf(stderr, "property_bench: the text did not parse\n");
      std::abort();
    }
  });
  return seconds;
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// The growth of the resident set over one run of w, in MB, measured in a child process after a small
// warm-up run of the same kind; -1 when it cannot be measured.
double resident_growth_mb(const Workload& w, const Workload& warm_up) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fd[0]);
    run(warm_up);
    // Writing 5 resets the peak to the present resident set; without it the peak counts from the fork.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = status_kb("VmRSS:");
    run(w);
    const long growth = status_kb("VmHWM:") - before;
    if (write(fd[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(fd[1]);
  long growth = -1;
  const bool read_ok = read(fd[0], &growth, sizeof growth) == sizeof growth;
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? static_cast<double>(growth) / 1024 : -1;
}

constexpr size_t kDepths[] = {25, 50, 100, 200};
constexpr size_t kOperands[] = {2500, 5000, 10000};

std::map<std::pair<int, size_t>, double>& growth_table() {
  static std::map<std::pair<int, size_t>, double> table;
  return table;
}

void measure_memory() {
  for (size_t n : kDepths)
    growth_table()[{0, n}] = resident_growth_mb(nested_workload(n), nested_workload(2));
  for (size_t n : kOperands)
    growth_table()[{1, n}] = resident_growth_mb(until_workload(n), until_workload(2));
}

void time_runs(benchmark::State& state, int kind, const Workload& w, size_t items) {
  for (auto _ : state) state.SetIterationTime(run(w));
  state.counters["resident_MB"] = growth_table()[{kind, items}];
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
}

void BM_NestedNotParentheses(benchmark::State& state) {
  const size_t depth = static_cast<size_t>(state.range(0));
  time_runs(state, 0, nested_workload(depth), depth);
}
BENCHMARK(BM_NestedNotParentheses)
    ->Arg(kDepths[0])
    ->Arg(kDepths[1])
    ->Arg(kDepths[2])
    ->Arg(kDepths[3])
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_UntilChain(benchmark::State& state) {
  const size_t operands = static_cast<size_t>(state.range(0));
  time_runs(state, 1, until_workload(operands), operands);
}
BENCHMARK(BM_UntilChain)
    ->Arg(kOperands[0])
    ->Arg(kOperands[1])
    ->Arg(kOperands[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

int main(int argc, char** argv) {
  ostrel::parser::measure_memory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
