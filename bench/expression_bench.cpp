// Benchmarks of the expression grammar: one long binary chain, and a text of many typical expressions.
//
// A binary chain nests one call level per operator, so each parse runs on a thread whose stack is
// sized for the input; the times are wall-clock times of that thread.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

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
    std::fprintf(stderr, "expression_bench: cannot start a thread with %zu bytes of stack\n", bytes);
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Stack for a chain of n terms: generous per nesting level, plus the framework's reserve.
size_t stack_for_terms(size_t n) { return n * 8192 + (64u << 20); }

// t0 + t1 * t2 - t3 ... with a different operator and operand shape at each step.
std::string chain_text(size_t terms) {
  static const char* const ops[] = {" + ", " * ", " - ", " & ", " | ", " == ", " << ", " && "};
  static const char* const shapes[] = {"a%zu", "b%zu[3]", "8'h%zx", "c%zu.d"};
  std::string text;
  char buf[32];
  for (size_t i = 0; i < terms; ++i) {
    if (i) text += ops[i % 8];
    std::snprintf(buf, sizeof buf, shapes[i % 4], i);
    text += buf;
  }
  return text;
}

// Statement-sized expressions, each followed by ";".
std::string typical_text(size_t count) {
  static const char* const forms[] = {
      "a%zu + b * c",
      "x[3:0] == 4'b1010",
      "en ? d%zu : q",
      "f(a, b%zu) + 1",
      "{a, b[2], c%zu}",
      "~(m & n%zu) | k",
      "-x%zu",
      "cnt%zu >= 8'd200",
      "s.f[i%zu+:4]",
      "(p%zu || r) && !t",
      "{4{w%zu}}",
      "v%zu << 2",
      "$clog2(N%zu)",
      "a%zu ? b : c ? d : e",
      "data%zu[7:0] ^ mask",
      "i%zu",
  };
  std::string text;
  char buf[64];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, forms[i % 16], i);
    text += buf;
    text += i % 4 == 3 ? ";\n" : "; ";
  }
  return text;
}

void BM_BinaryChain(benchmark::State& state) {
  const size_t terms = static_cast<size_t>(state.range(0));
  const std::string text = chain_text(terms);
  for (auto _ : state) {
    run_with_stack(stack_for_terms(terms), [&] {
      parser_state().memo.clear();
      auto r = expression(Span::of(text));
      if (!r.ok() || r.rest().offset != text.size()) {
        std::fprintf(stderr, "expression_bench: the chain did not parse\n");
        std::abort();
      }
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * terms));
}
BENCHMARK(BM_BinaryChain)->Arg(10000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TypicalExpressions(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text = typical_text(count);
  for (auto _ : state) {
    run_with_stack(stack_for_terms(64), [&] {
      parser_state().memo.clear();
      Span s = Span::of(text);
      while (!s.empty()) {
        auto e = expression(s);
        if (!e.ok()) break;
        auto semi = symbol(e.rest(), ";");
        if (!semi.ok()) break;
        s = semi.rest();
      }
      if (!s.empty()) {
        std::fprintf(stderr, "expression_bench: the text stopped at %llu\n",
                     static_cast<unsigned long long>(s.offset));
        std::abort();
      }
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_TypicalExpressions)->Arg(5000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::parser

BENCHMARK_MAIN();
