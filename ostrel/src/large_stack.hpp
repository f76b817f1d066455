// Running work on a thread of its own whose stack is large, so that deep input parses further.
#pragma once

#include <cstddef>
#include <functional>

namespace ostrel {

// The stack a parse runs on: 1 GiB of address space, of which only the pages a parse uses are touched.
inline constexpr size_t kParseStackBytes = size_t{1} << 30;

// Runs `work` on a new thread whose stack holds `stack_bytes`, and waits for it. The parse's depth limit
// follows that stack. The calling thread's keyword-version stack is carried into the thread and back out
// as the work left it, so the work sees and leaves what it would on the calling thread; an exception
// the work throws is thrown again here. When no such thread can be made, `work` runs on the calling
// thread.
void run_on_large_stack(const std::function<void()>& work, size_t stack_bytes = kParseStackBytes);

}  // namespace ostrel
