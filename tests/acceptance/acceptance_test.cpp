// Whole files through kestle: every directory under tests/acceptance holds a top.sv (or top.v), an
// optional include/ directory passed with -i, an optional args file with more arguments on one line,
// and expected.txt, kestle's exact output for the file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct AcceptanceCase {
  fs::path dir;
  std::string file;  // top.sv or top.v
};

std::vector<AcceptanceCase> load_cases(const fs::path& root) {
  std::vector<AcceptanceCase> cases;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) {
    if (!e.is_directory()) continue;
    for (const char* file : {"top.sv", "top.v"}) {
      if (fs::exists(e.path() / file)) cases.push_back({e.path(), file});
    }
  }
  std::sort(cases.begin(), cases.end(),
            [](const AcceptanceCase& a, const AcceptanceCase& b) { return a.dir < b.dir; });
  return cases;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct KestleRun {
  std::string out;
  int status;
};

// Runs kestle inside the case's directory, so that the names it prints are the case's own.
KestleRun run_kestle(const AcceptanceCase& c) {
  std::string cmd = "cd '" + c.dir.string() + "' && '" OSTREL_KESTLE "'";
  if (fs::is_directory(c.dir / "include")) cmd += " -i include";
  // A case may give more arguments, on the one line of its file args.
  if (fs::exists(c.dir / "args")) {
    std::string args = read_file(c.dir / "args");
    while (!args.empty() && (args.back() == '\n' || args.back() == '\r')) args.pop_back();
    cmd += " " + args;
  }
  cmd += " " + c.file;
  KestleRun run;
  FILE* pipe = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int st = pclose(pipe);
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

class Acceptance : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(Acceptance, File) {
  const AcceptanceCase& c = GetParam();
  const std::string expected = read_file(c.dir / "expected.txt");
  ASSERT_FALSE(expected.empty()) << c.dir << " has no expected.txt";
  const KestleRun run = run_kestle(c);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.status, expected.find("parse failed: ") == std::string::npos ? 0 : 1);
}

std::string case_name(const ::testing::TestParamInfo<AcceptanceCase>& info) {
  return info.param.dir.filename().string();
}

INSTANTIATE_TEST_SUITE_P(Whole, Acceptance, ::testing::ValuesIn(load_cases(OSTREL_ACCEPTANCE_DIR)),
                         case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Acceptance);

}  // namespace
