// Running work on a thread of its own whose stack is large, so that deep input parses further.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <new>

namespace ostrel {

// The stack a parse runs on: 1 GiB of address space, of which only the pages a parse uses are touched.
inline constexpr size_t kParseStackBytes = size_t{1} << 30;

// No thread with the stack asked for could be made (its address space could not be reserved): the work
// did not run. It never runs on a smaller stack instead, where deep input would fail at another depth
// and the results would follow the machine's state rather than the input.
class ParseStackUnavailable : public std::bad_alloc {
 public:
  const char* what() const noexcept override {
    return "cannot reserve the 1 GiB address space of a parse stack";
  }
};

// Runs `work` on a thread whose stack holds `stack_bytes`, and waits for it. The parse's depth limit
// follows that stack. For kParseStackBytes the thread is the calling thread's own parse-stack thread,
// made at its first such call and ended with the calling thread, so that files parsed one after the
// other reuse it and free their trees where they were built; other sizes get a new thread each time.
// Work asked for from a thread made here, with that thread's stack size, runs in place on what is left
// of its stack. The calling thread's keyword-version stack is carried into the thread and back out as
// the work left it, so the work sees and leaves what it would on the calling thread; an exception the
// work throws is thrown again here. When no such thread can be made, ParseStackUnavailable is thrown
// and `work` does not run.
void run_on_large_stack(const std::function<void()>& work, size_t stack_bytes = kParseStackBytes);

// The same on a new thread with a stack of kParseStackBytes. The cells freed there go to the pool all
// threads share when it ends, where cells freed on a parse-stack thread stay on that thread's own
// lists: threads of a pool free what they share through this, so that each one's next parse can take
// them.
void run_on_new_large_stack(const std::function<void()>& work);

// A thread whose own stack holds kParseStackBytes, running `work` on it: work asked for there with that
// stack size runs in place. For a pool of workers that parse: a plain thread handing its work to a
// parse-stack thread of its own would make two threads a worker, each with its parser state. Throws
// ParseStackUnavailable when the thread cannot be made; joins it when destroyed. An exception leaving
// `work` ends the program, as on a std::thread.
class ParseStackThread {
 public:
  explicit ParseStackThread(std::function<void()> work);
  ~ParseStackThread();
  ParseStackThread(const ParseStackThread&) = delete;
  ParseStackThread& operator=(const ParseStackThread&) = delete;

 private:
  pthread_t thread_;
};

}  // namespace ostrel
