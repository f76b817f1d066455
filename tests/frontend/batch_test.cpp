// Tests of many files through kestle on several threads: the results, their order and the state that
// flows from file to file are those of one file after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <ostrel/batch.hpp>

#include "framework/keywords.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using ostrel::testing::TempDir;

// Files whose outcome depends on what the files before them left: macros (passed on only by a file
// that parsed) and keyword versions (left open by one file for the next).
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"def_a.sv", "`define A\nmodule a; endmodule\n"},
    {"needs_a.sv", "`ifndef A\n  broken\n`endif\nmodule b; endmodule\n"},
    {"def_b_bad.sv", "`define B\nwhat\n"},  // preprocesses, then fails to parse: B goes nowhere
    {"no_b.sv", "`ifdef B\n  broken\n`endif\n"},
    {"undef_a.sv", "`undef A\n"},
    {"old.sv", "`begin_keywords \"1364-1995\"\n"},
    {"pragma.sv", "`pragma logic\n"},  // parses only where logic is no keyword
    {"end.sv", "`end_keywords\n"},
    {"bad_include.sv", "`include \"nowhere.svh\"\n"},
    {"def_c.sv", "`define C(x) module x; endmodule\n`C(c)\n"},
    {"uses_c.sv", "`C(d)\n"},
    {"redef_a.sv", "`undef A\n`define A 2\nmodule r; endmodule\n"},
    {"redef_pre.sv", "`undef PRE\n`define PRE 2\n"},
    {"undef_pre.sv", "`undef PRE\n"},
    {"needs_pre.sv", "`ifndef PRE\n  broken\n`endif\n"},
    {"undefineall.sv", "`undefineall\n"},
};

// Files that each define a macro of their own, as files with include guards do: enough of them that
// the table that files share takes their changes into a new whole table on the way.
constexpr int kGuarded = 80;
std::string guarded(int i) { return "g" + std::to_string(i) + ".sv"; }
std::string guarded_text(int i) {
  const std::string g = "G" + std::to_string(i);
  return "`ifndef " + g + "\n`define " + g + "\n`endif\nmodule " + g + "; endmodule\n";
}

// The paths of a run: every file, then the same in another order, then many good files that use a
// macro, so that the threads run ahead of the failures.
std::vector<fs::path> run_paths(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& [name, text] : kFiles) names.push_back(name);
  for (const char* n : {"needs_a.sv", "old.sv", "def_b_bad.sv", "pragma.sv", "missing.sv", "uses_c.sv",
                        "def_a.sv", "end.sv", "pragma.sv", "needs_a.sv", "no_b.sv"}) {
    names.push_back(n);
  }
  for (int i = 0; i < 40; ++i) {
    names.push_back(i % 7 == 3 ? "def_b_bad.sv" : i % 11 == 5 ? "undef_a.sv" : "needs_a.sv");
  }
  for (int i = 0; i < kGuarded; ++i) {
    names.push_back(guarded(i));
    if (i % 9 == 4) names.push_back(i % 2 ? "redef_a.sv" : "def_b_bad.sv");
    if (i == 60) names.push_back("undefineall.sv");
    if (i == 70) names.push_back(guarded(3));  // its guard holds now: it defines nothing
  }
  std::vector<fs::path> paths;
  for (const std::string& n : names) paths.push_back(dir.path() / n);
  return paths;
}

// A macro table in name order, each macro with its body.
std::string macros(const Defines& defines) {
  std::map<std::string, std::string> sorted;
  for (const auto& [name, def] : defines) sorted[name] = def && def->text ? def->text->text : "-";
  std::string out;
  for (const auto& [name, body] : sorted) out += " " + name + "=" + body;
  return out;
}

// What a run reported, a line per file in the order reported, with its macro table and the tree's
// text form. The run starts from a table of one macro.
std::string reported(const std::vector<fs::path>& paths, unsigned threads, std::vector<int>* versions) {
  std::ostringstream out;
  size_t expected = 0;
  Defines start;
  EXPECT_FALSE(add_command_line_define(start, "PRE=1"));
  kestle_files(paths, start, {}, threads, [&](size_t k, const Expected<Parsed>& r) {
    EXPECT_EQ(k, expected++);
    out << k << " " << paths[k].filename().string() << ": ";
    if (r) {
      out << "ok" << macros(r.value().defines) << "\n" << r.value().tree << "\n";
    } else {
      out << to_string(r.error().kind()) << "\n";
    }
  });
  EXPECT_EQ(expected, paths.size());
  *versions = parser::version_stack();
  parser::version_stack().clear();
  return out.str();
}

TEST(Batch, ThreadsReportWhatOneFileAfterTheOtherReports) {
  TempDir dir;
  for (const auto& [name, text] : kFiles) dir.write(name, text);
  for (int i = 0; i < kGuarded; ++i) dir.write(guarded(i), guarded_text(i));
  const std::vector<fs::path> paths = run_paths(dir);
  std::vector<int> one_versions;
  const std::string one = reported(paths, 1, &one_versions);
  // The loop's own outcomes that the threads must reproduce: macros flow, failures stop them, keyword
  // versions stay open across files.
  EXPECT_NE(one.find("1 needs_a.sv: ok"), std::string::npos);
  EXPECT_NE(one.find("3 no_b.sv: ok"), std::string::npos);
  EXPECT_NE(one.find("6 pragma.sv: ok"), std::string::npos);
  EXPECT_NE(one.find("10 uses_c.sv: ok"), std::string::npos);
  EXPECT_NE(one.find("17 old.sv: ok"), std::string::npos);
  EXPECT_NE(one.find("14 needs_pre.sv: Parse"), std::string::npos);
  EXPECT_NE(one.find("11 redef_a.sv: ok A= 2 C= module x; endmodule PRE=1\n"), std::string::npos);
  EXPECT_NE(one.find("12 redef_pre.sv: ok A= 2 C= module x; endmodule PRE= 2\n"), std::string::npos);
  EXPECT_NE(one.find("undefineall.sv: ok\n"), std::string::npos);
  for (unsigned threads : {2u, 3u, 8u}) {
    std::vector<int> versions;
    EXPECT_EQ(reported(paths, threads, &versions), one) << threads << " threads";
    EXPECT_EQ(versions, one_versions) << threads << " threads";
  }
  std::vector<int> none;
  EXPECT_EQ(reported({}, 4, &none), "");
}

TEST(Batch, AnExceptionOfTheReportStopsTheRun) {
  TempDir dir;
  std::vector<fs::path> paths;
  for (int i = 0; i < 20; ++i)
    paths.push_back(dir.write("m" + std::to_string(i) + ".sv", "module m; endmodule\n"));
  for (unsigned threads : {1u, 4u}) {
    size_t calls = 0;
    EXPECT_THROW(kestle_files(paths, {}, {}, threads,
                              [&](size_t k, const Expected<Parsed>&) {
                                ++calls;
                                if (k == 5) throw std::runtime_error("stop");
                              }),
                 std::runtime_error);
    EXPECT_EQ(calls, 6u) << threads << " threads";
  }
}

}  // namespace
}  // namespace ostrel
