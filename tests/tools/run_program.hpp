// Running a program through the shell in the tests: its output and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {

struct ProgramRun {
  std::string out;  // what the command wrote to standard output (and standard error, where it sent it there)
  int status;
};

// Runs cmd with the shell and reads its standard output to the end.
inline ProgramRun run_command(const std::string& cmd) {
  ProgramRun run;
  FILE* pipe = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int st = pclose(pipe);
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

// `word` as one word for the shell: in single quotes, each single quote of it closed, escaped and opened.
inline std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program at `program` with the arguments, each quoted for the shell; with `with_stderr`,
// standard error follows standard output in `out`.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                              bool with_stderr = false) {
  std::string cmd = shell_quoted(program);
  for (const std::string& a : args) cmd += " " + shell_quoted(a);
  if (with_stderr) cmd += " 2>&1";
  return run_command(cmd);
}

// The same in dir.
inline ProgramRun run_program_in(const std::string& program, const std::filesystem::path& dir,
                                 const std::vector<std::string>& args, bool with_stderr = false) {
  std::string cmd = "cd " + shell_quoted(dir.string()) + " && " + shell_quoted(program);
  for (const std::string& a : args) cmd += " " + shell_quoted(a);
  if (with_stderr) cmd += " 2>&1";
  return run_command(cmd);
}

}  // namespace ostrel::testing
