// The resident-memory probes the benchmarks report: the process's peak, and the growth over one run.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace ostrel::bench {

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

}  // namespace ostrel::bench
