// Running work on a thread of its own whose stack is large.
#include "large_stack.hpp"

#include <pthread.h>

#include <exception>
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

void* run_job(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  std::vector<int>* versions = nullptr;
  try {
    versions = &parser::version_stack();
    *versions = std::move(job.versions);
    (*job.work)();
  } catch (...) {
    job.error = std::current_exception();
  }
  if (versions) job.versions = std::move(*versions);
  return nullptr;
}

}  // namespace

void run_on_large_stack(const std::function<void()>& work, size_t stack_bytes) {
  Job job{&work, parser::version_stack(), nullptr};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    work();
    return;
  }
  pthread_t thread;
  const bool made = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                    pthread_create(&thread, &attr, &run_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!made) {
    work();
    return;
  }
  pthread_join(thread, nullptr);
  parser::version_stack() = std::move(job.versions);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace ostrel
