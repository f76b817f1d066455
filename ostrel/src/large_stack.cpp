// Running work on a thread of its own whose stack is large.
#include "large_stack.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/keywords.hpp"

namespace ostrel {

namespace {

// What passes between the calling thread and the worker; the caller waits, so they never touch it at
// the same time.
struct Job {
  const std::function<void()>* work;
  std::vector<int> versions;
  std::exception_ptr error;
};

void run(Job& job) {
  std::vector<int>* versions = nullptr;
  try {
    versions = &parser::version_stack();
    *versions = std::move(job.versions);
    (*job.work)();
  } catch (...) {
    job.error = std::current_exception();
  }
  if (versions) job.versions = std::move(*versions);
}

// The stack size of the thread this runs on when it is a parse-stack thread, 0 otherwise: work for a
// stack of that size runs in place.
thread_local size_t tls_own_stack = 0;

// Starts a thread with the given stack running fn(arg); false when it cannot be made.
bool start_thread(pthread_t& thread, size_t stack_bytes, void* (*fn)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool made =
      pthread_attr_setstacksize(&attr, stack_bytes) == 0 && pthread_create(&thread, &attr, fn, arg) == 0;
  pthread_attr_destroy(&attr);
  return made;
}

struct OneJob {
  Job& job;
  size_t stack_bytes;
};

void* run_one_job(void* arg) {
  const OneJob& one = *static_cast<OneJob*>(arg);
  tls_own_stack = one.stack_bytes;
  run(one.job);
  return nullptr;
}

// Runs the job on a new thread with the given stack and waits for it; false when no such thread can
// be made.
bool run_on_new_thread(Job& job, size_t stack_bytes) {
  OneJob one{job, stack_bytes};
  pthread_t thread;
  if (!start_thread(thread, stack_bytes, &run_one_job, &one)) return false;
  pthread_join(thread, nullptr);
  return true;
}

// A parse-stack thread that serves one calling thread for as long as that thread lives: its jobs run
// on it one at a time. The stack pages one parse touched serve the next, the thread is made once
// rather than for each file, and a tree is freed where it was built, its cells going back to the lists
// the next parse takes them from.
class StackThread {
 public:
  // Null when no such thread can be made.
  static StackThread* make() {
    auto* t = new StackThread;
    if (start_thread(t->thread_, kParseStackBytes, &StackThread::serve, t)) return t;
    t->started_ = false;
    delete t;
    return nullptr;
  }

  // Stops the thread once it is idle and waits for it to end.
  ~StackThread() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (started_) pthread_join(thread_, nullptr);
  }

  void run_job(Job& job) {
    std::unique_lock lock(mu_);
    job_ = &job;
    wake_.notify_all();
    wake_.wait(lock, [&] { return job_ == nullptr; });
  }

  // The process this thread belongs to: a child made by fork has no copy of it.
  pid_t owner() const noexcept { return owner_; }

 private:
  StackThread() = default;

  static void* serve(void* arg) {
    auto& self = *static_cast<StackThread*>(arg);
    tls_own_stack = kParseStackBytes;
    std::unique_lock lock(self.mu_);
    for (;;) {
      self.wake_.wait(lock, [&] { return self.job_ != nullptr || self.stopping_; });
      if (!self.job_) return nullptr;
      lock.unlock();
      run(*self.job_);
      self.release_stack();
      lock.lock();
      self.job_ = nullptr;
      self.wake_.notify_all();
    }
  }

  // Gives back the stack pages a job touched more than kKeptStack below this frame, so that between
  // jobs the thread holds no more memory than a new thread would: the next job touches them again.
  void release_stack() noexcept {
    if (!stack_low_) {
      pthread_attr_t attr;
      void* base = nullptr;
      size_t size = 0;
      if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
      pthread_attr_getstack(&attr, &base, &size);
      pthread_attr_destroy(&attr);
      stack_low_ = reinterpret_cast<uintptr_t>(base);
      page_ = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    }
    const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (frame < stack_low_ + kKeptStack + page_) return;
    const uintptr_t end = (frame - kKeptStack) & ~(page_ - 1);
    madvise(reinterpret_cast<void*>(stack_low_), end - stack_low_, MADV_DONTNEED);
  }

  static constexpr uintptr_t kKeptStack = 16 * 1024;
  uintptr_t stack_low_ = 0;  // the lowest address of the thread's stack, once known
  uintptr_t page_ = 0;
  pthread_t thread_{};
  bool started_ = true;
  const pid_t owner_ = getpid();
  std::mutex mu_;
  std::condition_variable wake_;
  Job* job_ = nullptr;  // the job handed over and not finished yet
  bool stopping_ = false;
};

// The calling thread's parse-stack thread, stopped when the calling thread ends. Once that happened
// (work run from a destructor at the thread's end), each call makes a thread of its own again.
thread_local StackThread* tls_stack_thread = nullptr;
thread_local bool tls_stack_thread_closed = false;

struct StackThreadCloser {
  ~StackThreadCloser() {
    tls_stack_thread_closed = true;
    if (tls_stack_thread && tls_stack_thread->owner() == getpid()) delete tls_stack_thread;
    tls_stack_thread = nullptr;
  }
};

StackThread* stack_thread() {
  if (tls_stack_thread_closed) return nullptr;
  if (tls_stack_thread && tls_stack_thread->owner() != getpid()) tls_stack_thread = nullptr;
  if (!tls_stack_thread) {
    thread_local StackThreadCloser closer;
    (void)closer;
    tls_stack_thread = StackThread::make();
  }
  return tls_stack_thread;
}

// Runs the job on the calling thread's parse-stack thread, or on a new thread with the given stack;
// throws ParseStackUnavailable when neither can be made.
void run_elsewhere(const std::function<void()>& work, size_t stack_bytes, bool reuse) {
  Job job{&work, parser::version_stack(), nullptr};
  StackThread* t = reuse ? stack_thread() : nullptr;
  if (t) {
    t->run_job(job);
    if (job.error) {
      // The work stopped part way: the next call gets a new thread, with no parse state left over.
      delete t;
      tls_stack_thread = nullptr;
    }
  } else if (!run_on_new_thread(job, stack_bytes)) {
    throw ParseStackUnavailable();
  }
  parser::version_stack() = std::move(job.versions);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace

void run_on_large_stack(const std::function<void()>& work, size_t stack_bytes) {
  if (tls_own_stack == stack_bytes) {
    work();
    return;
  }
  run_elsewhere(work, stack_bytes, stack_bytes == kParseStackBytes);
}

void run_on_new_large_stack(const std::function<void()>& work) {
  run_elsewhere(work, kParseStackBytes, false);
}

namespace {

void* run_own_work(void* arg) noexcept {
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
  tls_own_stack = kParseStackBytes;
  (*work)();
  return nullptr;
}

}  // namespace

ParseStackThread::ParseStackThread(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  if (!start_thread(thread_, kParseStackBytes, &run_own_work, owned.get())) throw ParseStackUnavailable();
  owned.release();  // the thread owns it now
}

ParseStackThread::~ParseStackThread() { pthread_join(thread_, nullptr); }

}  // namespace ostrel
