// Tests of the preprocessor's side of the program kestle: macros from the command line, -I, what it
// prints when an included file fails, and the preprocessed text of -E.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <ostrel/preprocess.hpp>

#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using ostrel::testing::ProgramRun;

// Runs kestle in dir with the arguments; standard error follows standard output.
ProgramRun kestle_program(const fs::path& dir, const std::vector<std::string>& args) {
  return ostrel::testing::run_program_in(OSTREL_KESTLE, dir, args, true);
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  // The tests expect 0 when every file is accepted, 1 when a file has errors and 2 when the
  // command line itself is wrong.
  int status;
};

// All cases share one directory, so a case must not rely on files changed by an earlier one.
// EXPECT lets the remaining cases run after a mismatch, and the case name tells which one failed.
void check(const fs::path& dir, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const ProgramRun run = kestle_program(dir, c.args);
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
  }
}

TEST(CommandLineDefines, MacrosBeforeTheFirstFile) {
  ostrel::testing::TempDir dir;
  // WIDTH is used only inside the FLAG group, so without FLAG this file parses even when WIDTH is
  // undefined.
  dir.write("uses.sv", "module m;\n`ifdef FLAG\n  localparam int W = `WIDTH;\n`endif\nendmodule\n");
  // This use has no guard. In the case with two files FLAG is not set, so only this file needs
  // WIDTH, and it fails if the macro is not carried over from the command line.
  dir.write("second.sv", "module n; localparam int V = `WIDTH; endmodule\n");
  // The use stands where a module item could, so the file parses only if FLAG expands to nothing;
  // a body such as 1 would be a syntax error.
  dir.write("empty_use.sv", "module k; `FLAG endmodule\n");
  const std::string ok = "parse succeeded: \"uses.sv\"\n";
  // A missing WIDTH gives two errors: the use itself at column 22, then the semicolon at column
  // 28, because the failed use leaves no expression before it. In the last case the name ends at
  // the first "=", which leaves (1==1) whole as the body.
  check(dir.path(),
        {
            {"name and name=value", {"-D", "FLAG", "-D", "WIDTH=8", "uses.sv"}, ok, 0},
            {"the long spelling", {"--define", "FLAG", "--define=WIDTH=8", "uses.sv"}, ok, 0},
            {"attached to -D", {"-DFLAG", "-DWIDTH=8", "uses.sv"}, ok, 0},
            {"ifdef false without the flag", {"uses.sv"}, ok, 0},
            {"a use of a missing -D",
             {"-D", "FLAG", "uses.sv"},
             "parse failed: \"uses.sv\"\nuses.sv:3:22: macro WIDTH is not defined\n uses.sv:3:22\n  "
             "|\n3 |   localparam int W = `WIDTH;\n  |                      ^\n"
             "uses.sv:3:28: expected a data type, an expression, an operator or \"$\"\n uses.sv:3:28\n  |\n"
             "3 |   localparam int W = `WIDTH;\n  |                            ^\n2 errors\n",
             1},
            {"kept for the next file", {"-q", "-D", "WIDTH=3", "uses.sv", "second.sv"}, "", 0},
            {"a name alone has an empty body, as a `define of it",
             {"-D", "FLAG", "empty_use.sv"},
             "parse succeeded: \"empty_use.sv\"\n",
             0},
            {"the value may hold =", {"-q", "-D", "WIDTH=(1==1)", "second.sv"}, "", 0},
        });
}

TEST(CommandLineDefines, MalformedIsAUsageError) {
  ostrel::testing::TempDir dir;
  // The file is valid, so a failure can come only from the argument. No parse message is expected
  // either: the run ends with status 2 before reporting on a file.
  dir.write("a.sv", "module m; endmodule\n");
  check(dir.path(), {
                        {"empty", {"-D", "", "a.sv"}, "kestle: -D \"\": the macro name is empty\n", 2},
                        {"empty name with a value",
                         {"-D", "=1", "a.sv"},
                         "kestle: -D \"=1\": the macro name is empty\n",
                         2},
                        {"starts with a digit",
                         {"-D", "1X", "a.sv"},
                         "kestle: -D \"1X\": the macro name \"1X\" is not an identifier\n",
                         2},
                        {"holds a blank",
                         {"-D", "A B=2", "a.sv"},
                         "kestle: -D \"A B=2\": the macro name \"A B\" is not an identifier\n",
                         2},
                        {"holds a backtick",
                         {"-D", "`A", "a.sv"},
                         "kestle: -D \"`A\": the macro name \"`A\" is not an identifier\n",
                         2},
                    });
  // The table function itself: a later definition replaces an earlier one.
  Defines d;
  // The function returns something that tests false when the definition is accepted, so
  // EXPECT_FALSE here means success.
  EXPECT_FALSE(add_command_line_define(d, "A=1"));
  EXPECT_FALSE(add_command_line_define(d, "A=2"));
  EXPECT_FALSE(add_command_line_define(d, "B$_9"));
  ASSERT_TRUE(d.at("A") && d.at("A")->text);
  EXPECT_EQ(d.at("A")->text->text, "2");
  ASSERT_TRUE(d.at("B$_9"));
  // The entry exists but has no text, because the argument holds no "=". This is how a bare name
  // differs from a name that is not defined. The dollar sign is allowed after the first character
  // of an identifier.
  EXPECT_FALSE(d.at("B$_9")->text);
}

TEST(IncludeOptions, UpperAndLowerSpellingsMakeOneOrderedList) {
  ostrel::testing::TempDir dir;
  dir.write("a/x.svh", "module from_a; endmodule\n");
  // The two directories hold a file of the same name, one valid and one not, so the result of the
  // parse shows which directory was searched first.
  dir.write("b/x.svh", "module from_b syntax error\n");
  dir.write("top.sv", "`include \"x.svh\"\n");
  // Both mixed orders must find a/x.svh first. If each spelling kept a list of its own, one of
  // those two cases would search b first and fail, whichever list came first.
  check(dir.path(), {
                        {"-I", {"-q", "-I", "a", "top.sv"}, "", 0},
                        {"-I then -i", {"-q", "-I", "a", "-i", "b", "top.sv"}, "", 0},
                        {"-i then -I", {"-q", "-i", "a", "-I", "b", "top.sv"}, "", 0},
                        {"-I b first",
                         {"-q", "-I", "b", "-i", "a", "top.sv"},
                         "parse failed: \"top.sv\"\nb/x.svh:1:15: expected \";\", \"#\", \"(\" or import\n"
                         " b/x.svh:1:15\n  |\n1 | module from_b syntax error\n"
                         "  |               ^\n included from top.sv:1\n1 error\n",
                         1},
                    });
}

TEST(IncludeFailures, SayWhatFailedAndWhere) {
  ostrel::testing::TempDir dir;
  dir.write("missing.sv", "module m;\n`include \"nowhere.svh\"\nendmodule\n");
  dir.write("deep.sv", "// top\n`include \"one.svh\"\n");
  // The name two.svh has no directory, so it is found through the -i inc of the case.
  dir.write("inc/one.svh", "\n\n`include \"two.svh\"\n");
  dir.write("inc/two.svh", "module two;\n  `\nendmodule\n");
  // This include spells out its directory and needs no option, since the program runs inside the
  // temporary directory.
  dir.write("macro.sv", "`include \"inc/uses.svh\"\n");
  dir.write("inc/uses.svh", "module u; `NOPE endmodule\n");
  // The name exists, but as a directory; it must be reported as not found, like a name that does
  // not exist.
  dir.write("dir.sv", "`include \"inc\"\n");
  // Directories are listed in the order given, after the current one, and "lib" appears although
  // the test never creates it. A failed include is reported by file and line alone, whereas errors
  // inside a file also carry a column and the source line.
  check(dir.path(),
        {
            {"not found: the name and the directories",
             {"-i", "inc", "-I", "lib", "missing.sv"},
             "parse failed: \"missing.sv\"\n missing.sv:2: include file \"nowhere.svh\" not found; searched "
             "the "
             "current directory, \"inc\", \"lib\"\n1 error\n",
             1},
            {"not found, no directories",
             {"missing.sv"},
             "parse failed: \"missing.sv\"\n missing.sv:2: include file \"nowhere.svh\" not found; searched "
             "the "
             "current directory\n1 error\n",
             1},
            {"an error two includes deep",
             {"-i", "inc", "deep.sv"},
             "parse failed: \"deep.sv\"\ninc/two.svh:2:3: a backtick without a directive or macro name\n"
             " inc/two.svh:2:3\n  |\n2 |   `\n  |   ^\n included from "
             "inc/one.svh:3\n"
             " included from deep.sv:2\n1 error\n",
             1},
            {"an expansion error in an included file",
             {"macro.sv"},
             "parse failed: \"macro.sv\"\ninc/uses.svh:1:11: macro NOPE is not defined\n inc/uses.svh:1:11\n"
             "  |\n1 | module u; `NOPE endmodule\n  |           ^\n included from macro.sv:1\n1 error\n",
             1},
            {"a directory is no include file",
             {"dir.sv"},
             "parse failed: \"dir.sv\"\n dir.sv:1: include file \"inc\" not found; searched the current "
             "directory\n1 error\n",
             1},
        });
}

// A file longer than a text may be is refused by its size, read or included, before any of it is read:
// under an address-space limit far below its size the refusal names the limit, not the memory.
TEST(IncludeFailures, AFileTooLongIsRefusedBeforeItIsRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#else
  ostrel::testing::TempDir dir;
  const fs::path big = dir.write("big.sv", "");
  // The cast makes the sum 64 bits wide, so adding one cannot wrap in a narrower type.
  fs::resize_file(big, uint64_t{kMaxTextBytes} + 1);  // a sparse file: no block of it is written
  dir.write("top.sv", "`include \"big.sv\"\n");
  // The message is built from the constant, so the expectation follows a change of the limit.
  const std::string refused =
      "Preprocess error: file big.sv is longer than the limit of " + std::to_string(kMaxTextBytes) + " bytes";
  // The limit is in units of 1024 bytes, about 3 GB, and applies to the shell that then starts the
  // program. With 2>&1 the messages are part of the output compared below.
  const ProgramRun run = ostrel::testing::run_command("ulimit -v 3000000 && cd '" + dir.path().string() +
                                                      "' && '" OSTREL_KESTLE "' -j 1 big.sv top.sv 2>&1");
  // The same refusal takes two forms: in parentheses after the name for a file given on the
  // command line, and as an error with its include chain when top.sv pulls it in. The second file
  // is still tried after the first fails.
  EXPECT_EQ(run.out, "parse failed: \"big.sv\" (" + refused +
                         ")\n1 error\nparse failed: \"top.sv\"\n big.sv: " + refused +
                         "\n included from top.sv:1\n1 error\n");
  EXPECT_EQ(run.status, 1);
#endif
}

// After directives that leave no text (a timescale with a comment, a group not taken, a definition on
// two lines) and after block comments over lines (a license header, between tokens, after a directive,
// in an actual) the tree's tokens stand on their lines of the source, and so do parse errors.
TEST(DirectiveLines, TokensAndErrorsStayOnTheirSourceLines) {
  struct Head {
    const char* name;
    std::string text;
    std::string error;  // the error at the line after the head
  };
  // Each head must leave its module open and define W, because the lines added after it use `W and
  // close the module.
  const std::vector<Head> heads = {
      {"directives",
       "module m;\n`timescale 1ns/1ps // unit\n`ifdef NOT_SET\n  wire skipped;\n`endif\n`define W 4 \\\n  + "
       "4\n",
       "bad.sv:9:1: expected \";\", \",\", \"=\" or \"[\"\n bad.sv:9:1\n  |\n9 | endmodule\n  | ^\n"},
      {"block comments",
       "/* license\n   header\n*/\nmodule m; /* one\ntwo */\n`timescale 1ns/1ps /* a\n b */\n`define W 4 "
       "/* c */\n`define P(v) v\n  wire /* d\n */ [`P(3 /* e\n */):0] y;\n",
       "bad.sv:14:1: expected \";\", \",\", \"=\" or \"[\"\n bad.sv:14:1\n   |\n14 | endmodule\n   | ^\n"},
  };
  for (const Head& h : heads) {
    // The trace adds the name of the head to every failure in this block, including those raised
    // inside check.
    SCOPED_TRACE(h.name);
    ostrel::testing::TempDir dir;
    dir.write("ok.sv", h.text + "  wire [`W:0] x;\nendmodule\n");
    // Without the semicolon the parser notices only at the next token, so the error stands on
    // endmodule, one line below the faulty one.
    dir.write("bad.sv", h.text + "  wire [`W:0] x\nendmodule\n");
    // With n line feeds in the head, the wire is on line n + 1 and endmodule on n + 2. The first
    // head has 7, giving 9, and the second 12, giving 14, as in the expected errors.
    const size_t line = 2 + static_cast<size_t>(std::count(h.text.begin(), h.text.end(), '\n'));
    const ProgramRun ok = kestle_program(dir.path(), {"--json", "ok.sv"});
    const size_t at = ok.out.find("\"text\":\"endmodule\",\"offset\":");
    ASSERT_NE(at, std::string::npos) << ok.out;
    // The commas on both sides make the comparison exact: a line of 9 cannot match the start of
    // 90.
    const std::string line_field = ",\"line\":" + std::to_string(line) + ",";
    EXPECT_EQ(ok.out.substr(ok.out.find(",\"line\":", at), line_field.size()), line_field) << ok.out;
    check(dir.path(), {{"an error on the line after them",
                        {"bad.sv"},
                        "parse failed: \"bad.sv\"\n" + h.error + "1 error\n",
                        1}});
  }
}

// -E prints what the parser would read, with the macros of each file going on to the next, as a parse
// run carries them; the errors go to standard error after the text recovered, and the run goes on.
TEST(PreprocessedText, PrintedFileByFile) {
  ostrel::testing::TempDir dir;
  // The last line has no line feed, so -E has to add one, or the next file's text would join it.
  // The definition and the comment each leave an empty line, which gives the two line feeds at the
  // front of the output.
  dir.write("defs.sv", "`define W 4\n// c\nmodule a; logic [`W-1:0] x; /* b */ endmodule");
  // Without FLAG the three lines of the group come out empty, so endmodule keeps its line; with
  // FLAG only the two directive lines do.
  dir.write("uses.sv", "module b; wire [`W:0] y;\n`ifdef FLAG\nwire f;\n`endif\nendmodule\n");
  dir.write("inc/i.svh", "`define I 2\n");
  // Two empty lines come before localparam in the output: one from the definition inside i.svh and
  // one from the end of the include line.
  dir.write("includes.sv", "`include \"i.svh\"\nlocalparam p = `I;\n");
  dir.write("empty.sv", "");
  // In the error case the undefined `W leaves nothing, hence "[:0]". The second uses.sv succeeds
  // because defs.sv has defined W by then, yet the status stays 1 for the whole run. These cases
  // see both streams joined, so they also fix that a file's text comes before its errors.
  check(
      dir.path(),
      {
          {"comments and directives left out, a line feed after a last line without one",
           {"-E", "defs.sv"},
           "\n\nmodule a; logic [ 4 -1:0] x;  endmodule\n",
           0},
          {"macros go on to the next file",
           {"-E", "defs.sv", "uses.sv"},
           "\n\nmodule a; logic [ 4 -1:0] x;  endmodule\nmodule b; wire [ 4 :0] y;\n\n\n\nendmodule\n",
           0},
          {"-D and -I as for a parse, and an empty file prints nothing",
           {"-E", "-q", "-D", "W=8", "-D", "FLAG", "-I", "inc", "uses.sv", "empty.sv", "includes.sv"},
           "module b; wire [8 :0] y;\n\nwire f;\n\nendmodule\n\n\nlocalparam p =  2 ;\n",
           0},
          {"an error: the text recovered, the error, then the files after it",
           {"-E", "uses.sv", "defs.sv", "uses.sv"},
           "module b; wire [:0] y;\n\n\n\nendmodule\n"
           "parse failed: \"uses.sv\"\nuses.sv:1:17: macro W is not defined\n uses.sv:1:17\n  |\n"
           "1 | module b; wire [`W:0] y;\n  |                 ^\n1 error\n\n\nmodule a; logic [ 4 -1:0] x;  "
           "endmodule\nmodule b; wire [ 4 :0] y;\n\n\n\nendmodule\n",
           1},
      });
  // Standard error is thrown away here, which shows that the recovered text goes to standard
  // output and the messages do not; the joined output of the cases above cannot tell the two
  // apart.
  const ProgramRun failed = ostrel::testing::run_command(
      "cd '" + dir.path().string() + "' && '" OSTREL_KESTLE "' -E uses.sv defs.sv 2>/dev/null");
  EXPECT_EQ(failed.out,
            "module b; wire [:0] y;\n\n\n\nendmodule\n\n\nmodule a; logic [ 4 -1:0] x;  endmodule\n");
  EXPECT_EQ(failed.status, 1);
}

}  // namespace
}  // namespace ostrel
