// Tests of the front end: the location block, the entry function, the large-stack runner, and the program
// kestle end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/json.hpp>
#include <ostrel/report.hpp>

#include "framework/keywords.hpp"
#include "framework/memo.hpp"
#include "framework/top.hpp"
#include "large_stack.hpp"
#include "rules.hpp"
#include "tools/nesting.hpp"
#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(LocationBlock, LinesColumnsAndCaret) {
  const std::string long_line(300, 'a');
  std::string euros;  // three bytes a character
  for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";
  struct Row {
    const char* name;
    std::string text;
    uint64_t p;
    std::string expected;
  } rows[] = {
      {"first byte", "module m;\n", 0, " a.sv:1:1\n  |\n1 | module m;\n  | ^\n"},
      {"end of the text", "ab\ncd", 5, " a.sv:2:3\n  |\n2 | cd\n  |   \n"},
      {"on a line feed", "ab\ncd\n", 2, " a.sv:1:3\n  |\n1 | ab\n  |   \n"},
      {"before a carriage return", "ab\r\ncd", 2, " a.sv:1:3\n  |\n1 | ab\n  |   \n"},
      {"on the line feed after a carriage return", "ab\r\ncd", 3, " a.sv:1:4\n  |\n1 | ab\n  |    \n"},
      {"after a carriage return", "ab\r\ncd", 4, " a.sv:2:1\n  |\n2 | cd\n  | ^\n"},
      {"a lone carriage return ends a line", "ab\rcd", 4, " a.sv:2:2\n  |\n2 | cd\n  |  ^\n"},
      {"a byte-order mark is no column",
       "\xEF\xBB\xBF"
       "ab",
       4, " a.sv:1:2\n  |\n1 | ab\n  |  ^\n"},
      {"a long line shows a window around the caret", long_line, 150,
       " a.sv:1:151\n  |\n1 | ..." + std::string(100, 'a') + "...\n  | " + std::string(53, ' ') + "^\n"},
      {"near its start only the end is cut", long_line, 10,
       " a.sv:1:11\n  |\n1 | " + std::string(100, 'a') + "...\n  | " + std::string(10, ' ') + "^\n"},
      {"near its end only the start is cut", long_line + "\nb", 295,
       " a.sv:1:296\n  |\n1 | ..." + std::string(100, 'a') + "\n  | " + std::string(98, ' ') + "^\n"},
      {"the window cuts no character", euros, 150,
       " a.sv:1:151\n  |\n1 | ..." + euros.substr(102, 99) + "...\n  | " + std::string(51, ' ') + "^\n"},
      {"the example line", std::string(11, '\n') + "  foo bar\n", 15,
       " a.sv:12:5\n   |\n12 |   foo bar\n   |     ^\n"},
      {"three-digit line", std::string(99, '\n') + "x", 99, " a.sv:100:1\n    |\n100 | x\n    | ^\n"},
      {"columns count bytes", "\xC3\xA9x y", 4, " a.sv:1:5\n  |\n1 | \xC3\xA9x y\n  |     ^\n"},
      {"beyond the end", "ab", 3, ""},
      {"invalid UTF-8 replaced", "a\xFF", 0, " a.sv:1:1\n  |\n1 | a\xEF\xBF\xBD\n  | ^\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(location_block("a.sv", row.text, row.p), row.expected) << row.name;
  }
}

// The line index gives every position the line and column that a walk from the start gives.
TEST(LocationBlock, TheLineIndexAgreesWithAWalkOfTheText) {
  const std::string texts[] = {"",
                               "a",
                               "ab\ncd\n",
                               "ab\r\ncd\r\n",
                               "a\rb\r",
                               "\n\n\r\n\r",
                               "\xEF\xBB\xBF",
                               "\xEF\xBB\xBFx\ny",
                               "\xEF\xBB\xBF\nx"};
  for (const std::string& text : texts) {
    const SourceLines lines(text);
    for (uint64_t p = 0; p <= text.size() + 1; ++p) {
      EXPECT_EQ(lines.line_of(p), line_of(text, p)) << ::testing::PrintToString(text) << " at " << p;
      EXPECT_EQ(lines.column_of(p), column_of(text, p)) << ::testing::PrintToString(text) << " at " << p;
    }
  }
}

// The report of many errors in one file reads that file once, whatever the number of errors; each
// error's place is its own.
TEST(LocationBlock, ManyErrorsReadEachFileOnce) {
  const std::string text =
      "module m;\ninitial begin\n" + testing::nested("  x = ;\n", "", "", 200) + "end\nendmodule\n";
  Options options;
  options.recover = true;
  options.error_limit = 0;
  const Expected<Parsed> parsed = kestle_str(text, "a.sv", {}, {}, options);
  ASSERT_TRUE(parsed);
  const std::vector<Error>& errors = parsed.value().diagnostics;
  ASSERT_EQ(errors.size(), 200u);
  int reads = 0;
  const ReadFile read = [&](const fs::path& p) {
    EXPECT_EQ(p, "a.sv");
    ++reads;
    return text;
  };
  const std::string out = failures_text("a.sv", errors, read);
  EXPECT_EQ(reads, 1);
  EXPECT_NE(out.find("a.sv:3:7: expected"), std::string::npos);
  EXPECT_NE(out.find("a.sv:202:7: expected"), std::string::npos);
  EXPECT_TRUE(out.ends_with("200 errors\n"));

  std::ostringstream json;
  write_json(json, "a.sv", parsed.value().tree, errors, read);
  EXPECT_EQ(reads, 2);
  EXPECT_NE(json.str().find("\"line\":202,\"column\":7"), std::string::npos);
}

using ostrel::testing::TempDir;

using ostrel::testing::ProgramRun;

// Runs kestle in dir with the arguments.
ProgramRun kestle_program(const fs::path& dir, const std::vector<std::string>& args) {
  return ostrel::testing::run_program_in(OSTREL_KESTLE, dir, args);
}

TEST(Program, FilesAndTheirOutcomes) {
  TempDir dir;
  dir.write("blank.sv", "// comments\n  /* and blanks */\n\n");
  dir.write("bad.sv", "\n  ) what\n");
  dir.write("defines.sv", "`define GOOD\n");
  dir.write("needs.sv", "`ifndef GOOD\n  broken\n`endif\n");

  ProgramRun missing = kestle_program(dir.path(), {"nofile.sv"});
  EXPECT_EQ(missing.out, "parse failed: \"nofile.sv\" (File error: \"nofile.sv\": not found)\n1 error\n");
  EXPECT_EQ(missing.status, 1);

  ProgramRun blank = kestle_program(dir.path(), {"blank.sv"});
  EXPECT_EQ(blank.out, "parse succeeded: \"blank.sv\"\n");
  EXPECT_EQ(blank.status, 0);
  EXPECT_EQ(kestle_program(dir.path(), {"-t", "blank.sv"}).out, "\nparse succeeded: \"blank.sv\"\n");
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "blank.sv"}).out, "");
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "-t", "blank.sv", "blank.sv"}).out, "\n\n");

  ProgramRun then_good = kestle_program(dir.path(), {"bad.sv", "blank.sv"});
  EXPECT_EQ(then_good.out,
            "parse failed: \"bad.sv\"\n"
            "bad.sv:2:3: expected a design element, timeprecision or timeunit\n"
            " bad.sv:2:3\n"
            "  |\n"
            "2 |   ) what\n"
            "  |   ^\n"
            "1 error\n"
            "parse succeeded: \"blank.sv\"\n");
  EXPECT_EQ(then_good.status, 1);

  // Macros pass from a good file to the next; a failed file passes none.
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "defines.sv", "needs.sv"}).status, 0);
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "needs.sv"}).status, 1);
  dir.write("defines_bad.sv", "`define GOOD\nwhat\n");
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "defines_bad.sv", "needs.sv"}).status, 1);

  // Paths are printed in their quoted form.
  ProgramRun odd = kestle_program(dir.path(), {"a\"b\\c.sv"});
  EXPECT_EQ(odd.out,
            "parse failed: \"a\\\"b\\\\c.sv\" (File error: \"a\\\"b\\\\c.sv\": not found)\n1 error\n");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(Program, MemoryRunningOutFailsThatFileAlone) {
  // The address sanitizer's shadow memory does not fit under a limit of the address space.
  if (kAddressSanitizer) GTEST_SKIP() << "under the address sanitizer";
  TempDir dir;
  dir.write("small.sv", "module s; endmodule\n");
  // A file larger than the address space left: reading it runs out of memory at once. It is sparse, so
  // it costs no disk.
  const fs::path huge = dir.write("huge.sv", "");
  fs::resize_file(huge, size_t{3500} << 20);
  struct stat st {};
  ASSERT_EQ(::stat(huge.c_str(), &st), 0);
  if (st.st_blocks > 64) GTEST_SKIP() << "the file system holds no sparse files";
  for (const char* jobs : {"1", "2"}) {
    const std::string cmd = "cd '" + dir.path().string() +
                            "' && ulimit -v 3000000 && '" OSTREL_KESTLE "' -j " + jobs + " huge.sv small.sv";
    ProgramRun text = ostrel::testing::run_command(cmd);
    EXPECT_EQ(text.out,
              "parse failed: \"huge.sv\" (out of memory while parsing \"huge.sv\")\n"
              "1 error\n"
              "parse succeeded: \"small.sv\"\n")
        << jobs;
    EXPECT_EQ(text.status, 1);
    ProgramRun json = ostrel::testing::run_command(cmd + " --json");
    EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1),
              "{\"format\":1,\"file\":\"huge.sv\",\"success\":false,\"error\":{\"file\":\"huge.sv\",\"line\":"
              "null,\"column\":null,\"message\":\"out of memory while parsing \\\"huge.sv\\\"\"}}\n")
        << jobs;
    EXPECT_NE(json.out.find("\"file\":\"small.sv\",\"success\":true"), std::string::npos) << jobs;
    EXPECT_EQ(json.status, 1);
  }
}

TEST(Program, JobsChangeNothingButTheSpeed) {
  TempDir dir;
  dir.write("defines.sv", "`define GOOD\nmodule m; endmodule\n");
  dir.write("needs.sv", "`ifndef GOOD\n  broken\n`endif\n");
  dir.write("defines_bad.sv", "`define GOOD\nwhat\n");
  dir.write("old.sv", "`begin_keywords \"1364-1995\"\n");
  dir.write("pragma.sv", "`pragma logic\n");
  const std::vector<std::string> files = {"defines_bad.sv", "needs.sv",       "nofile.sv",
                                          "defines.sv",     "needs.sv",       "old.sv",
                                          "pragma.sv",      "defines_bad.sv", "needs.sv"};
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{}, {"-t"}, {"-q"}}) {
    std::vector<std::string> one = options, eight = options;
    one.insert(one.end(), {"-j", "1"});
    eight.insert(eight.end(), {"-j", "8"});
    one.insert(one.end(), files.begin(), files.end());
    eight.insert(eight.end(), files.begin(), files.end());
    const ProgramRun a = kestle_program(dir.path(), one), b = kestle_program(dir.path(), eight);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(b.status, 1);
  }
  EXPECT_NE(kestle_program(dir.path(), {"-j", "0", "defines.sv"}).status, 0);
}

// 10,000 nested conditional groups, every one of them taken.
std::string nested_ifdefs() {
  std::string text = "`define A\n";
  for (int i = 0; i < 10000; ++i) text += "`ifdef A\n";
  for (int i = 0; i < 10000; ++i) text += "`endif\n";
  return text;
}

TEST(Program, DeepNestingAndKeywordVersionsAcrossFiles) {
  TempDir dir;
  dir.write("nest.sv", nested_ifdefs());
  EXPECT_EQ(kestle_program(dir.path(), {"nest.sv"}).out, "parse succeeded: \"nest.sv\"\n");
  // -E reads the directives as deep as a parse does: one line feed for each directive line.
  EXPECT_EQ(kestle_program(dir.path(), {"-E", "nest.sv"}).out, std::string(20001, '\n'));

  // The version a file leaves open holds in the next file, though each parse runs on a thread of its own.
  dir.write("old.sv", "`begin_keywords \"1364-1995\"\n");
  dir.write("pragma.sv", "`pragma logic\n");  // a pragma name only where logic is no keyword
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "pragma.sv"}).status, 1);
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "old.sv", "pragma.sv"}).status, 0);
}

TEST(Program, IncludeDirectoriesInTheirOrder) {
  TempDir dir;
  dir.write("a/inc.svh", "// from a\n");
  dir.write("b/inc.svh", ") from b\n");
  dir.write("top.sv", "`include \"inc.svh\"\n");
  EXPECT_EQ(kestle_program(dir.path(), {"-q", "-i", "a", "-i", "b", "top.sv"}).status, 0);
  ProgramRun b_first = kestle_program(dir.path(), {"-i", "b", "-i", "a", "top.sv"});
  EXPECT_EQ(b_first.status, 1);
  // The failure names the included file and the place in it.
  EXPECT_NE(b_first.out.find(" b/inc.svh:1:1\n"), std::string::npos) << b_first.out;
  // "-i a top.sv" takes one value per occurrence: top.sv stays a file.
  EXPECT_EQ(kestle_program(dir.path(), {"-i", "a", "top.sv"}).out, "parse succeeded: \"top.sv\"\n");
}

// Whole files of design units whose bodies hold no items.
TEST(Program, DesignUnitsWithEmptyBodies) {
  TempDir dir;
  const fs::path units = dir.write("units.sv",
                                   "timeunit 1ns;\n"
                                   "module top #(parameter int W = 8, type T = logic) "
                                   "(input logic clk, output logic [W-1:0] q); endmodule\n"
                                   "module n(a, b); endmodule\n"
                                   "interface bus_if(input logic clk); endinterface : bus_if\n"
                                   "program automatic test(input logic clk); endprogram\n"
                                   "package pkg; timeunit 1ns; timeprecision 1ps; endpackage\n");
  EXPECT_EQ(kestle_program(dir.path(), {"units.sv"}).out, "parse succeeded: \"units.sv\"\n");

  Expected<Parsed> parsed = kestle(units, {}, {});
  ASSERT_TRUE(parsed.ok());
  const auto* root = parsed.value().tree.root().get_if<SourceText>();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->timeunits.has_value());
  std::vector<uint32_t> kinds;
  for (const Description& d : root->descriptions) kinds.push_back(d.index());
  EXPECT_EQ(kinds, (std::vector<uint32_t>{
                       Description::ModuleDeclaration::index, Description::ModuleDeclaration::index,
                       Description::InterfaceDeclaration::index, Description::ProgramDeclaration::index,
                       Description::PackageDeclaration::index}));
  // The program prints the tree it parsed, then the outcome.
  EXPECT_EQ(kestle_program(dir.path(), {"-t", "units.sv"}).out,
            parsed.value().tree.text_form() + "\nparse succeeded: \"units.sv\"\n");

  // A header without its ";" fails every form; the furthest, the ANSI header's, stops at "endmodule".
  dir.write("no_semicolon.sv",
            "module a; endmodule\n"
            "module b(input x) endmodule\n"
            "module c; endmodule\n");
  ProgramRun bad = kestle_program(dir.path(), {"no_semicolon.sv"});
  EXPECT_EQ(bad.out,
            "parse failed: \"no_semicolon.sv\"\n"
            "no_semicolon.sv:2:19: expected \";\"\n"
            " no_semicolon.sv:2:19\n"
            "  |\n"
            "2 | module b(input x) endmodule\n"
            "  |                   ^\n"
            "1 error\n");
  EXPECT_EQ(bad.status, 1);
}

// Whole files of RTL: a package with a function, an ANSI interface with a modport, an ANSI module with
// declarations, continuous assignments and always blocks, and a non-ANSI module with port items; a port
// item in an ANSI body fails at that item.
TEST(Program, ModulesWithItems) {
  TempDir dir;
  dir.write("rtl.sv",
            "package pkg;\n"
            "  typedef enum logic [1:0] {IDLE, RUN, DONE} state_t;\n"
            "  localparam int W = 8;\n"
            "  function automatic logic [W-1:0] inc(input logic [W-1:0] v);\n"
            "    return v + 1'b1;\n"
            "  endfunction\n"
            "endpackage\n"
            "interface bus_if(input logic clk);\n"
            "  logic [7:0] data;\n"
            "  logic valid;\n"
            "  modport master (output data, output valid);\n"
            "endinterface\n"
            "module counter import pkg::*; #(parameter int N = W)\n"
            "    (input logic clk, input logic rst_n, output logic [N-1:0] q);\n"
            "  logic [N-1:0] next;\n"
            "  state_t state;\n"
            "  assign next = inc(q);\n"
            "  always_ff @(posedge clk or negedge rst_n)\n"
            "    if (!rst_n) begin\n"
            "      q <= '0;\n"
            "      state <= IDLE;\n"
            "    end else begin\n"
            "      q <= next;\n"
            "      state <= RUN;\n"
            "    end\n"
            "  always_comb begin\n"
            "    case (state)\n"
            "      IDLE: next = '0;\n"
            "      RUN, DONE: next = q;\n"
            "      default: next = 'x;\n"
            "    endcase\n"
            "  end\n"
            "endmodule\n"
            "module old(a, b, y);\n"
            "  input a, b;\n"
            "  output y;\n"
            "  wire t;\n"
            "  assign t = a & b;\n"
            "  assign y = t;\n"
            "endmodule\n");
  EXPECT_EQ(kestle_program(dir.path(), {"rtl.sv"}).out, "parse succeeded: \"rtl.sv\"\n");

  dir.write("port_item.sv", "module m(input a); input b; endmodule\n");
  ProgramRun bad = kestle_program(dir.path(), {"port_item.sv"});
  EXPECT_EQ(bad.out,
            "parse failed: \"port_item.sv\"\n"
            "port_item.sv:1:20: expected endmodule, a module item, timeprecision or timeunit\n"
            " port_item.sv:1:20\n"
            "  |\n"
            "1 | module m(input a); input b; endmodule\n"
            "  |                    ^\n"
            "1 error\n");
  EXPECT_EQ(bad.status, 1);
}

// A module with a sequence and a property declaration (a default argument, a disable clause, an open
// delay range), a labelled concurrent assertion with an else action, a cover sequence, a labelled deferred
// assertion item and an immediate assertion in an always_comb block.
TEST(Program, ModuleWithAssertions) {
  TempDir dir;
  dir.write("asserts.sv",
            "module handshake(input logic clk, input logic rst_n, input logic req, input logic ack);\n"
            "  sequence req_then_ack(int n = 1);\n"
            "    req ##n ack;\n"
            "  endsequence\n"
            "  property eventually_acked(logic r = req);\n"
            "    @(posedge clk) disable iff (!rst_n) r |-> ##[1:$] ack;\n"
            "  endproperty\n"
            "  a_acked: assert property (eventually_acked(req)) else $error(\"req without ack\");\n"
            "  cover sequence (@(posedge clk) req_then_ack(2));\n"
            "  d_check: assert final (!(req && !rst_n)) else $warning(\"req in reset\");\n"
            "  always_comb begin\n"
            "    assert (!(ack && !rst_n));\n"
            "  end\n"
            "endmodule\n");
  EXPECT_EQ(kestle_program(dir.path(), {"asserts.sv"}).out, "parse succeeded: \"asserts.sv\"\n");
}

// Where the IEEE 1364-2005 words are in force, "logic" is a name: the interface header of a port.
TEST(Program, OlderKeywordsMakeAnInterfaceHeaderOfLogic) {
  TempDir dir;
  const fs::path old = dir.write("old.sv",
                                 "`begin_keywords \"1364-2005\"\n"
                                 "module m(logic a); endmodule\n"
                                 "`end_keywords\n");
  EXPECT_EQ(kestle_program(dir.path(), {"old.sv"}).out, "parse succeeded: \"old.sv\"\n");
  Expected<Parsed> parsed = kestle(old, {}, {});
  ASSERT_TRUE(parsed.ok());
  std::vector<std::string> headers;
  Iter walk(parsed.value().tree.root().ref());
  while (Opt<RefNode> node = walk.next()) {
    if (const auto* header = node->get_if<InterfacePortHeaderIdentifier>()) {
      const auto& name = header->id.id.get<Identifier::SimpleIdentifier>();
      headers.push_back(std::string(parsed.value().tree.str(name.loc)));
    }
  }
  EXPECT_EQ(headers, std::vector<std::string>{"logic"});
}

// A file of user-defined primitives: a sequential one with its reg output, initial statement and level
// and edge rows, and a combinational one.
TEST(Program, UserDefinedPrimitives) {
  TempDir dir;
  const fs::path udps = dir.write("udps.v",
                                  "primitive udp_dff (q, d, clk, rst);\n"
                                  "  output reg q;\n"
                                  "  input d, clk, rst;\n"
                                  "  initial q = 1'b0;\n"
                                  "  table\n"
                                  "  // d clk rst : q : q+\n"
                                  "     ?  ?   1  : ? : 0 ;\n"
                                  "     1  r   0  : ? : 1 ;\n"
                                  "     ? (?0) 0  : ? : - ;\n"
                                  "     *  ?   0  : ? : - ;\n"
                                  "  endtable\n"
                                  "endprimitive\n"
                                  "primitive udp_mux (out, a, b, s);\n"
                                  "  output out; input a, b, s;\n"
                                  "  table 0 ? 0 : 0 ; 1 ? 0 : 1 ; ? 0 1 : 0 ; ? 1 1 : 1 ; endtable\n"
                                  "endprimitive : udp_mux\n");
  EXPECT_EQ(kestle_program(dir.path(), {"udps.v"}).out, "parse succeeded: \"udps.v\"\n");

  Expected<Parsed> parsed = kestle(udps, {}, {});
  ASSERT_TRUE(parsed.ok());
  const auto* root = parsed.value().tree.root().get_if<SourceText>();
  ASSERT_TRUE(root);
  std::vector<uint32_t> bodies;
  for (const Description& d : root->descriptions) {
    ASSERT_EQ(d.index(), Description::UdpDeclaration::index);
    const auto& udp = d.get<Description::UdpDeclaration>();
    ASSERT_EQ(udp.index(), UdpDeclaration::UdpDeclarationNonansi::index);
    bodies.push_back(udp.get<UdpDeclaration::UdpDeclarationNonansi>().body.index());
  }
  EXPECT_EQ(bodies,
            (std::vector<uint32_t>{UdpBody::SequentialBody::index, UdpBody::CombinationalBody::index}));
}

// A testbench unit: a default clocking block with default skews, input and output signals, and an initial
// block with a cycle delay before a drive, a drive with a cycle delay and a randsequence of four
// productions with weights and code blocks.
std::string clocked_testbench(const std::string& unit) {
  return unit + " automatic test(input logic clk);\n" +
         "  logic req, ack;\n"
         "  logic [7:0] data;\n"
         "  default clocking cb @(posedge clk);\n"
         "    default input #1step output #2;\n"
         "    input ack, data;\n"
         "    output req;\n"
         "  endclocking\n"
         "  initial begin\n"
         "    ##2 cb.req <= 1'b1;\n"
         "    cb.req <= ##1 1'b0;\n"
         "    randsequence (main)\n"
         "      main : setup run := 3 | idle := 1 { data++; };\n"
         "      setup : { int n = 0; data = n; };\n"
         "      run : if (ack) idle else setup;\n"
         "      idle : { $display(\"idle\"); };\n"
         "    endsequence\n"
         "  end\n"
         "end" +
         unit + "\n";
}

// The testbench parses whole, and its statements are the forms they read as: one clocking block with its
// default mark, one drive with its cycle delay (the other "##" is a timing control), four productions.
void expect_clocked_testbench_parses(const std::string& unit) {
  TempDir dir;
  const fs::path file = dir.write("tb.sv", clocked_testbench(unit));
  EXPECT_EQ(kestle_program(dir.path(), {"tb.sv"}).out, "parse succeeded: \"tb.sv\"\n");

  Expected<Parsed> parsed = kestle(file, {}, {});
  ASSERT_TRUE(parsed.ok());
  int blocks = 0, defaults = 0, drives = 0, cycle_delays = 0, productions = 0;
  Iter walk(parsed.value().tree.root().ref());
  while (Opt<RefNode> node = walk.next()) {
    if (const auto* block = node->get_if<ClockingDeclarationLocal>()) {
      ++blocks;
      defaults += block->default_mark.has_value();
    }
    drives += node->get_if<ClockingDrive>() != nullptr;
    cycle_delays += node->get_if<CycleDelay>() != nullptr;
    productions += node->get_if<Production>() != nullptr;
  }
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(drives, 1);
  EXPECT_EQ(cycle_delays, 2);
  EXPECT_EQ(productions, 4);
}

TEST(Program, AModuleWithAClockingBlockDrivesAndARandsequence) { expect_clocked_testbench_parses("module"); }

TEST(Program, AnAutomaticProgramWithAClockingBlockDrivesAndARandsequence) {
  expect_clocked_testbench_parses("program");
}

// A cell module over the two primitives: gates with strength and delays, a pull-up, a primitive instance
// with a delay and one with a name only. The latter has the shape of a module instance and is read as one.
TEST(Program, ACellModuleOverUserDefinedPrimitives) {
  TempDir dir;
  const fs::path cells =
      dir.write("cells.v",
                "primitive udp_dff (q, d, clk);\n"
                "  output reg q; input d, clk;\n"
                "  initial q = 1'b0;\n"
                "  table 0 r : ? : 0 ; 1 r : ? : 1 ; ? f : ? : - ; * ? : ? : - ; endtable\n"
                "endprimitive\n"
                "primitive udp_and (o, a, b);\n"
                "  output o; input a, b;\n"
                "  table 0 ? : 0 ; ? 0 : 0 ; 1 1 : 1 ; endtable\n"
                "endprimitive\n"
                "module cell_top (output q, y, input a, b, clk, en);\n"
                "  wire n1, n2;\n"
                "  nand (strong0, weak1) #(1, 2) g1 (n1, a, b);\n"
                "  bufif1 #3 b1 (n2, n1, en);\n"
                "  pullup (pull1) p1 (n2);\n"
                "  udp_and #1 (y, n1, n2);\n"
                "  udp_dff u2 (q, y, clk);\n"
                "endmodule\n");
  EXPECT_EQ(kestle_program(dir.path(), {"cells.v"}).out, "parse succeeded: \"cells.v\"\n");

  Expected<Parsed> parsed = kestle(cells, {}, {});
  ASSERT_TRUE(parsed.ok());
  const SyntaxTree& tree = parsed.value().tree;
  std::vector<std::string> udp_instances, module_instances;
  Iter walk(tree.root().ref());
  while (Opt<RefNode> node = walk.next()) {
    if (const auto* udp = node->get_if<UdpInstantiation>()) {
      udp_instances.emplace_back(tree.str(udp->id.id.get<Identifier::SimpleIdentifier>().loc));
    } else if (const auto* module = node->get_if<ModuleInstantiation>()) {
      module_instances.emplace_back(tree.str(module->id.id.get<Identifier::SimpleIdentifier>().loc));
    }
  }
  EXPECT_EQ(udp_instances, std::vector<std::string>{"udp_and"});
  EXPECT_EQ(module_instances, std::vector<std::string>{"udp_dff"});
}

TEST(Program, HelpAndVersion) {
  TempDir dir;
  ProgramRun help = kestle_program(dir.path(), {"-q", "--help", "--frobnicate"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kestle [OPTION]... FILE...\n")) << help.out;
  // Every option and the positional argument, each at the start of its line with its sentence.
  for (const char* text : {"  FILE  ", "  -i, --include DIR  ", "  -I DIR  ", "  +incdir+DIR[+DIR...]  ",
                           "  -D, --define NAME[=VALUE]\n", "  +define+NAME[=VALUE][+NAME[=VALUE]...]\n",
                           "  -f FILE  ", "  -F FILE  ", "  -E  ", "  -t, --tree  ", "  -q, --quiet  ",
                           "      --json  ", "  -j, --jobs N  ", "  -h, --help  ", "      --version  "}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(kestle_program(dir.path(), {"-h"}).out, help.out);
  ProgramRun version = kestle_program(dir.path(), {"--version"});
  EXPECT_EQ(version.out, "kestle 0.2.0\n");
  EXPECT_EQ(version.status, 0);
}

// Runs kestle in dir with the arguments; standard error follows standard output.
ProgramRun kestle_with_stderr(const fs::path& dir, const std::vector<std::string>& args) {
  return ostrel::testing::run_program_in(OSTREL_KESTLE, dir, args, true);
}

TEST(Program, UsageErrorsExitWithTwoAndOneLine) {
  TempDir dir;
  dir.write("a.sv", "module m; endmodule\n");
  const std::string jobs = "kestle: -j takes a positive whole number, not ";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "Usage: kestle [OPTION]... FILE...\nTry 'kestle --help' for more information.\n"},
      {{"-t", "-j", "2"}, "Usage: kestle [OPTION]... FILE...\nTry 'kestle --help' for more information.\n"},
      {{"-j", "0", "a.sv"}, jobs + "\"0\"\n"},
      {{"-j", "abc", "a.sv"}, jobs + "\"abc\"\n"},
      {{"-j", "-1", "a.sv"}, jobs + "\"-1\"\n"},
      {{"-j", "2x", "a.sv"}, jobs + "\"2x\"\n"},
      {{"--jobs=99999999999999999999", "a.sv"}, jobs + "\"99999999999999999999\"\n"},
      {{"--frobnicate", "a.sv"}, "kestle: unknown option --frobnicate\n"},
      {{"a.sv", "-i"}, "kestle: --include needs a value\n"},
      {{"a.sv", "-j"}, "kestle: --jobs needs a value\n"},
      {{"-E", "-t", "a.sv"}, "kestle: -E does not go with -t\n"},
      {{"-E", "--json", "a.sv"}, "kestle: -E does not go with --json\n"},
      {{"a.sv", "-f"}, "kestle: -f needs the name of a command file\n"},
      {{"-F", "nowhere.f", "a.sv"},
       "kestle: cannot read command file \"nowhere.f\": No such file or directory\n"},
      {{"+define+1=2", "a.sv"}, "kestle: +define+1=2: the macro name \"1\" is not an identifier\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = kestle_with_stderr(dir.path(), c.args);
    EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args);
  }
}

TEST(Program, AnOutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  dir.write("a.sv", "module m; endmodule\n");
  dir.write("bad.sv", "module\n");
  for (const char* options : {"", "-t", "--json", "-E", "-j 1 a.sv a.sv a.sv", "bad.sv"}) {
    // Standard error into the pipe, standard output to a device that refuses every write.
    const ProgramRun run = ostrel::testing::run_command(
        "cd '" + dir.path().string() + "' && '" OSTREL_KESTLE "' " + options + " a.sv 2>&1 >/dev/full");
    EXPECT_EQ(run.out, "kestle: cannot write to standard output: No space left on device\n") << options;
    EXPECT_EQ(run.status, 1) << options;
  }
}

// Command files and the simulators' +incdir+ and +define+, end to end.
TEST(Program, CommandFiles) {
  TempDir dir;
  dir.write("proj/inc/w.svh", "`define W 3\n");
  dir.write("proj/rtl/a.sv", "`include \"w.svh\"\nmodule a; logic [`W:0] x = `INIT; endmodule\n");
  dir.write("proj/rtl/b.sv", "module b; logic [`W:0] y; endmodule\n");
  dir.write("proj/files.F",
            "// the design\n+incdir+inc\n+define+INIT=0\n-y lib +libext+.v\nrtl/a.sv\nrtl/b.sv\n");
  dir.write("order/a/x.svh", "module from_a; endmodule\n");
  dir.write("order/b/x.svh", "module from_b syntax error\n");
  dir.write("order/c/x.svh", "module from_c; endmodule\n");
  dir.write("order/top.sv", "`include \"x.svh\"\n");
  dir.write("order/c.f", "+incdir+c\n");
  dir.write("order/bad.f", "top.sv\n\n-frobnicate\n");
  const ProgramRun run = kestle_with_stderr(dir.path(), {"-F", "proj/files.F"});
  EXPECT_EQ(run.out,
            "kestle: warning: proj/files.F:4: skipped option -y lib\n"
            "kestle: warning: proj/files.F:4: skipped option +libext+.v\n"
            "parse succeeded: \"proj/rtl/a.sv\"\nparse succeeded: \"proj/rtl/b.sv\"\n");
  EXPECT_EQ(run.status, 0);
  // The include directories of a command file stand between those before and after it.
  const fs::path order = dir.path() / "order";
  EXPECT_EQ(kestle_program(order, {"-q", "-I", "none", "-f", "c.f", "-i", "b", "top.sv"}).status, 0);
  EXPECT_EQ(kestle_program(order, {"-q", "-I", "b", "-f", "c.f", "top.sv"}).status, 1);
  // The same on the command line, where the file's sources join the others in their order.
  EXPECT_EQ(kestle_program(order, {"-q", "+incdir+none+c+b", "top.sv"}).status, 0);
  EXPECT_EQ(
      kestle_program(dir.path() / "proj", {"-q", "+incdir+inc", "+define+INIT=1+UNUSED", "rtl/a.sv"}).status,
      0);
  const ProgramRun bad = kestle_with_stderr(order, {"top.sv", "-f", "bad.f"});
  EXPECT_EQ(bad.out, "kestle: bad.f:3: unknown option -frobnicate\n");
  EXPECT_EQ(bad.status, 2);
}

TEST(EntryFunction, TreeAndMacroTable) {
  TempDir dir;
  const fs::path file = dir.write("x.sv", "`define A 1\n  // note\n");
  Defines start;
  Expected<Parsed> parsed = kestle(file, start, {});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().tree.root().kind(), NodeKind::SourceText);
  EXPECT_EQ(parsed.value().tree.text_form(), "");
  EXPECT_TRUE(parsed.value().defines.count("A"));
  EXPECT_TRUE(start.empty());

  const fs::path bad = dir.write("y.sv", ")");
  Expected<Parsed> failed = kestle(bad, start, {});
  ASSERT_FALSE(failed.ok());
  const auto* parse = failed.error().kind().get_if<ErrorKind::Parse>();
  ASSERT_TRUE(parse && parse->position);
  EXPECT_EQ(parse->position->path, bad);
  EXPECT_EQ(parse->position->offset, 0u);
}

// The text form written to a stream is the one built in memory, across the chunks it goes out in.
TEST(EntryFunction, TreeTextStreamed) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "module m" + std::to_string(i) + "; wire [((1)):0] w; endmodule\n";
  Expected<Parsed> parsed = kestle_str(text, "many.sv", {}, {});
  ASSERT_TRUE(parsed.ok());
  std::ostringstream streamed;
  streamed << parsed.value().tree;
  EXPECT_GT(streamed.str().size(), size_t{1} << 17);
  EXPECT_EQ(streamed.str(), parsed.value().tree.text_form());
}

TEST(LargeStack, KeywordVersionsExceptionsAndAStackThatCannotBeMade) {
  parser::push_version("1364-1995");
  int inside = -1;
  run_on_large_stack([&] {
    inside = parser::current_version();
    parser::push_version("1800-2005");
  });
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(parser::version_stack(), (std::vector<int>{0, 4}));

  // The versions come back out even when the work throws.
  EXPECT_THROW(run_on_large_stack([] {
                 parser::pop_version();
                 throw std::runtime_error("stop");
               }),
               std::runtime_error);
  EXPECT_EQ(parser::version_stack(), (std::vector<int>{0}));
  parser::pop_version();

  // No thread has a stack this large: the work does not run, on this thread or any other, where deep
  // input would fail at another depth than on the stack asked for.
  bool ran = false;
  EXPECT_THROW(run_on_large_stack([&] { ran = true; }, size_t{1} << 62), ParseStackUnavailable);
  EXPECT_FALSE(ran);
  EXPECT_EQ(parser::version_stack(), (std::vector<int>{}));
}

// How many works ran on the thread this runs on, this one included (thread ids of ended threads are
// given out again, so they cannot tell a new thread from an old one).
int works_on_this_thread() {
  thread_local int works = 0;
  return ++works;
}

TEST(LargeStack, EachCallingThreadKeepsOneParseStackThreadUntilItsWorkThrows) {
  const auto count = [](auto run) {
    int n = 0;
    run([&] { n = works_on_this_thread(); });
    return n;
  };
  const auto reused = [](const std::function<void()>& w) { run_on_large_stack(w); };
  const auto fresh = [](const std::function<void()>& w) { run_on_new_large_stack(w); };
  const auto other_size = [](const std::function<void()>& w) { run_on_large_stack(w, size_t{8} << 20); };
  const int first = count(reused);
  EXPECT_EQ(count(reused), first + 1);
  // Work asked for from inside runs in place rather than waiting on its own thread.
  int outer = 0, inner = 0;
  run_on_large_stack([&] {
    outer = works_on_this_thread();
    run_on_large_stack([&] { inner = works_on_this_thread(); });
  });
  EXPECT_EQ(outer, first + 2);
  EXPECT_EQ(inner, first + 3);
  // A new thread each time for the others, and another calling thread has a parse-stack thread of its
  // own.
  EXPECT_EQ(count(fresh), 1);
  EXPECT_EQ(count(fresh), 1);
  EXPECT_EQ(count(other_size), 1);
  int other = 0;
  std::thread([&] { other = count(reused); }).join();
  EXPECT_EQ(other, 1);
  // A thread whose work threw is not used again.
  EXPECT_THROW(run_on_large_stack([] { throw std::runtime_error("stop"); }), std::runtime_error);
  EXPECT_EQ(count(reused), 1);
}

TEST(LargeStack, ParsesInTurnOnOneThreadGiveTheirTreesAndFailures) {
  TempDir dir;
  const auto good = dir.write("good.sv", "module m; assign a = b + c; endmodule\n");
  const auto bad = dir.write("bad.sv", "module m; assign = ; endmodule\n");
  for (int round = 0; round < 3; ++round) {
    const Expected<Parsed> ok = kestle(good, {}, {});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.value().tree.text_form(), kestle(good, {}, {}).value().tree.text_form());
    const Expected<Parsed> failed = kestle(bad, {}, {});
    ASSERT_FALSE(failed);
    const auto* parse = failed.error().kind().get_if<ErrorKind::Parse>();
    ASSERT_TRUE(parse && parse->position);
    EXPECT_EQ(parse->position->offset, 17u);
  }
}

enum class Outcome { Whole, TooDeep, Other };

// Parses text with a top function on a thread with the given stack; the tree is made and dropped there.
template <class T, auto Top>
Outcome parse_on_stack(const std::string& text, size_t stack_bytes) {
  Outcome out = Outcome::Other;
  run_on_large_stack(
      [&] {
        parser::parser_state().memo.clear();
        const parser::PResult<T> r = Top(parser::Span::of(text));
        if (r.ok() && r.rest().offset == text.size()) out = Outcome::Whole;
        if (!r.ok() && !r.recoverable() && r.failure().report[0].kind == parser::EntryKind::TooDeep) {
          out = Outcome::TooDeep;
        }
      },
      stack_bytes);
  return out;
}

TEST(LargeStack, DeepInputParsesOnTheParseStackAndStopsCleanlyOnASmallOne) {
  std::string chain = "a";
  for (int i = 1; i < 100000; ++i) chain += " + a";
  const std::string parens = std::string(10000, '(') + "x" + std::string(10000, ')');
  const std::string ifdefs = nested_ifdefs();
  std::string blocks;
  for (int i = 0; i < 10000; ++i) blocks += "begin ";
  blocks += "a = 1;";
  for (int i = 0; i < 10000; ++i) blocks += " end";
  std::string events = "e";
  for (int i = 1; i < 50000; ++i) events += i % 2 ? " or e" : ", e";
  std::string ifs;
  for (int i = 0; i < 10000; ++i) ifs += "if (a) ";
  ifs += "x = 1;";
  auto nested_pattern = [](int depth) { return ostrel::testing::nested("'{", "1", "}", size_t(depth)); };
  std::string modules;
  for (int i = 0; i < 10000; ++i) modules += "module m" + std::to_string(i) + "; ";
  for (int i = 0; i < 10000; ++i) modules += "endmodule ";
  const std::string pattern = nested_pattern(10000);
  const std::string deep_pattern = nested_pattern(100000);
  constexpr auto expression = &parse_on_stack<Expression, &parser::expression>;
  constexpr auto directives = &parse_on_stack<PreprocessorText, &parser::pp_parser>;
  constexpr auto statement = &parse_on_stack<Statement, &parser::statement>;
  constexpr auto event_expression = &parse_on_stack<EventExpression, &parser::event_expression>;
  constexpr auto pattern_rule = &parse_on_stack<Pattern, &parser::pattern>;
  constexpr auto source = &parse_on_stack<SourceText, &parser::source_text>;
  constexpr size_t kSmall = size_t{8} << 20;  // the usual stack of a program's first thread
  struct Row {
    const char* name;
    Outcome (*parse)(const std::string&, size_t);
    const std::string& text;
    size_t stack;
    Outcome expected;
  } rows[] = {
      {"binary chain of 100,000 terms", expression, chain, kParseStackBytes, Outcome::Whole},
      {"10,000 nested parentheses", expression, parens, kParseStackBytes, Outcome::Whole},
      {"10,000 nested conditional groups", directives, ifdefs, kParseStackBytes, Outcome::Whole},
      {"10,000 nested blocks", statement, blocks, kParseStackBytes, Outcome::Whole},
      {"an event expression of 50,000 operands", event_expression, events, kParseStackBytes, Outcome::Whole},
      {"binary chain on a small stack", expression, chain, kSmall, Outcome::TooDeep},
      {"nested parentheses on a small stack", expression, parens, kSmall, Outcome::TooDeep},
      {"nested conditional groups on a small stack", directives, ifdefs, kSmall, Outcome::TooDeep},
      {"nested blocks on a small stack", statement, blocks, kSmall, Outcome::TooDeep},
      {"an event expression on a small stack", event_expression, events, kSmall, Outcome::TooDeep},
      {"10,000 nested if statements", statement, ifs, kParseStackBytes, Outcome::Whole},
      {"nested if statements on a small stack", statement, ifs, kSmall, Outcome::TooDeep},
      {"a pattern of 10,000 nested braces", pattern_rule, pattern, kParseStackBytes, Outcome::Whole},
      {"10,000 nested modules", source, modules, kParseStackBytes, Outcome::Whole},
      {"nested modules on a small stack", source, modules, kSmall, Outcome::TooDeep},
      {"a pattern nested past the depth limit of a small stack", pattern_rule, deep_pattern, kSmall,
       Outcome::TooDeep},
  };
  for (const Row& row : rows) EXPECT_EQ(row.parse(row.text, row.stack), row.expected) << row.name;
}

// A tree as deep as the large stack parses is let go on a thread with a small stack.
TEST(LargeStack, DeepTreeIsFreedOnASmallStack) {
  std::string chain = "a";
  for (int i = 1; i < 300000; ++i) chain += "+a";
  Opt<SyntaxTree> tree;
  run_on_large_stack(
      [&] {
        parser::parser_state().memo.clear();
        auto r = parser::expression(parser::Span::of(chain));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.rest().offset, chain.size());
        tree.emplace(AnyNode(r.take_node()), PreprocessedText());
        parser::parser_state().memo.clear();
      },
      size_t{4} << 30);  // room for the chain under the sanitizers too
  ASSERT_TRUE(tree.has_value());
  std::thread small([&] { tree.reset(); });  // the default stack of a new thread: 8 MiB
  small.join();
  EXPECT_FALSE(tree.has_value());
}

}  // namespace
}  // namespace ostrel
