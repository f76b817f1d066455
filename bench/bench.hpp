// What the benchmark programs share: parsing a text whole or item by item, large stacks, memory probes,
// the throughput counters and the main function.
#pragma once

#include <benchmark/benchmark.h>
#include <errno.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "framework/parser.hpp"

namespace ostrel::bench {

// Stops the program with a message after its name: a benchmark whose input does not parse measures
// nothing.
[[noreturn]] [[gnu::format(printf, 1, 2)]] inline void wrong(const char* format, ...) {
  std::fprintf(stderr, "%s: ", program_invocation_short_name);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

// Runs fn on a new thread with a stack of the given size and waits for it.
inline void run_with_stack(size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)) != 0) {
    wrong("cannot start a thread with %zu bytes of stack", bytes);
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Stack for input nested `levels` deep: `per_level` bytes a level, plus the framework's reserve.
inline size_t stack_for_levels(size_t levels, size_t per_level = 16384) {
  return levels * per_level + (64u << 20);
}

// The wall time of fn, in seconds, to hand to SetIterationTime.
inline double seconds_of(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Parses the whole text with rule, the memo table emptied before and after (so that no tree outlives
// the parse in the table); stops the program where the rule fails or stops short.
template <class Rule>
void parse_whole(Rule&& rule, const std::string& text) {
  parser::parser_state().memo.clear();
  uint64_t stop = 0;
  bool whole = false;
  {
    auto r = rule(parser::Span::of(text));
    whole = r.ok() && r.rest().offset == text.size();
    stop = r.ok() ? r.rest().offset : r.failure().report.first_offset();
  }
  parser::parser_state().memo.clear();
  if (!whole) wrong("the text stopped at %llu", static_cast<unsigned long long>(stop));
}

// Parses the text item after item, the memo table emptied first: step reads one item at s and moves s
// past it, or returns false. Stops the program where the items stop before the end of the text.
template <class Step>
void parse_items(const std::string& text, Step&& step) {
  parser::parser_state().memo.clear();
  parser::Span s = parser::Span::of(text);
  while (!s.empty() && step(s)) {
  }
  if (!s.empty()) wrong("the text stopped at %llu", static_cast<unsigned long long>(s.offset));
}

// A step of parse_items: one node of rule, then the symbol `after` where one is named.
template <class Rule>
auto item(Rule rule, const char* after = nullptr) {
  return [rule, after](parser::Span& s) {
    auto r = rule(s);
    if (!r.ok()) return false;
    if (!after) {
      s = r.rest();
      return true;
    }
    auto sym = parser::symbol(r.rest(), after);
    if (!sym.ok()) return false;
    s = sym.rest();
    return true;
  };
}

// Bytes and items per iteration, the rates the reports show.
inline void set_processed(benchmark::State& state, size_t bytes, size_t items) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
}

// The peak resident set of the process so far, in MiB.
inline double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it is missing.
inline long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// The growth of the resident set over one call of work, in MB, measured in a child process after one
// call of warm_up (a small run of the same kind, so that what every run needs once is in place); -1
// when it cannot be measured.
template <class WarmUp, class Work>
double resident_growth_mb(WarmUp&& warm_up, Work&& work) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fd[0]);
    warm_up();
    // Writing 5 resets the peak to the present resident set; without it the peak counts from the fork.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = status_kb("VmRSS:");
    work();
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

// The resident growth of each workload, by its kind and size, measured before any benchmark runs (each
// in a child process of its own, so that no memory kept from an earlier run serves it) and shown as the
// counter resident_MB.
class Growth {
 public:
  template <class WarmUp, class Work>
  void measure(int kind, size_t n, WarmUp&& warm_up, Work&& work) {
    mb_[{kind, n}] = resident_growth_mb(warm_up, work);
  }
  void show(benchmark::State& state, int kind, size_t n) { state.counters["resident_MB"] = mb_[{kind, n}]; }

 private:
  std::map<std::pair<int, size_t>, double> mb_;
};

inline Growth& growth() {
  static Growth g;
  return g;
}

// The main function of a program whose benchmarks read growth(): measure fills it first.
inline int main_measuring(int argc, char** argv, void (*measure)()) {
  if (measure) measure();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace ostrel::bench

// The program's main function; `measure` (a function of no arguments, or nullptr) runs before any
// benchmark.
#define OSTREL_BENCH_MAIN(measure) \
  int main(int argc, char** argv) { return ::ostrel::bench::main_measuring(argc, argv, measure); }
