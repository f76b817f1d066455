// The acceptance cases: every directory under tests/acceptance with a top.sv (or top.v), an optional
// include/ directory and expected.txt, kestle's exact output for the file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/run_program.hpp"

namespace ostrel::testing {

struct AcceptanceCase {
  std::filesystem::path dir;
  std::string file;  // top.sv or top.v
};

inline std::vector<AcceptanceCase> load_acceptance_cases(const std::filesystem::path& root) {
  std::vector<AcceptanceCase> cases;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(root)) {
    if (!e.is_directory()) continue;
    for (const char* file : {"top.sv", "top.v"}) {
      if (std::filesystem::exists(e.path() / file)) cases.push_back({e.path(), file});
    }
  }
  std::sort(cases.begin(), cases.end(),
            [](const AcceptanceCase& a, const AcceptanceCase& b) { return a.dir < b.dir; });
  return cases;
}

// What gtest prints for a case: its directory's name.
inline void PrintTo(const AcceptanceCase& c, std::ostream* out) { *out << c.dir.filename().string(); }

// The name of a parameterised test of a case: its directory's.
inline std::string acceptance_case_name(const ::testing::TestParamInfo<AcceptanceCase>& info) {
  return info.param.dir.filename().string();
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using KestleRun = ProgramRun;

// Runs the program at `kestle` inside the case's directory, so that the names it prints are the case's
// own, with `options` (words for the shell) before the file.
inline KestleRun run_kestle(const std::string& kestle, const AcceptanceCase& c,
                            const std::string& options = "") {
  std::string cmd = "cd '" + c.dir.string() + "' && '" + kestle + "' " + options;
  if (std::filesystem::is_directory(c.dir / "include")) cmd += " -i include";
  // A case may give more arguments, on the one line of its file args.
  if (std::filesystem::exists(c.dir / "args")) {
    std::string args = read_file(c.dir / "args");
    while (!args.empty() && (args.back() == '\n' || args.back() == '\r')) args.pop_back();
    cmd += " " + args;
  }
  cmd += " " + c.file;
  return run_command(cmd);
}

}  // namespace ostrel::testing
