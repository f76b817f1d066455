// Tests of the preprocessor's recovery: every error a diagnostic in text order, the text made of the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <ostrel/preprocess.hpp>
#include <ostrel/report.hpp>

#include "large_stack.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKindNames[] = {"Io",
                                      "File",
                                      "Include",
                                      "Parse",
                                      "Preprocess",
                                      "DefineArgNotFound",
                                      "DefineTextNotFound",
                                      "DefineNotFound",
                                      "OutOfMemory"};

// A diagnostic as "KIND FILE:LINE:COL" (the file's name only), the kinds of the includes around it first
// ("Include > "), the place as kestle reports it (a place without a column gives the line only), then
// " in NAME" for each expansion around it, the innermost first.
std::string describe(const Error& e, const fs::path& main, std::string_view main_text) {
  std::string kinds;
  const Error* p = &e;
  for (; p->kind().is<ErrorKind::Include>() && p->error_cause(); p = p->error_cause()) kinds += "Include > ";
  kinds += kKindNames[p->kind().index()];
  const ReadFile read = [&](const fs::path& f) {
    if (f == main) return std::string(main_text);
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const FailureReport r = failure_report(main, e, read);
  std::string at = " " + r.file.filename().string() + ":" + std::to_string(r.line);
  if (r.column != 0) at += ":" + std::to_string(r.column);
  for (const FailureReport::Macro& m : r.expansions) at += " in " + m.name;
  return kinds + at;
}

struct Recovered {
  std::vector<std::string> diagnostics;
  std::string text;
};

// Preprocesses `text` as t.sv in `dir` (the include directory too) with recovery.
Recovered recover(std::string_view text, const testing::TempDir& dir, size_t limit = 20,
                  Preprocessed* whole = nullptr) {
  const fs::path main = dir.path() / "t.sv";
  Options options;
  options.recover = true;
  options.error_limit = limit;
  // On the parse stack, as the entry functions run: expansions nested to the depth limit take more than
  // a thread's default stack in the sanitizer build.
  std::optional<Expected<Preprocessed>> run;
  run_on_large_stack([&] { run.emplace(preprocess_str(text, main, {}, {dir.path()}, options)); });
  Expected<Preprocessed> r = std::move(*run);
  if (!r) return {{"failed: " + to_string(r.error())}, ""};
  Recovered out{{}, std::string(r.value().text.text())};
  for (const Error& e : r.value().diagnostics) out.diagnostics.push_back(describe(e, main, text));
  if (whole) *whole = std::move(r.value());
  return out;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> diagnostics;
  std::string remains;
};

// Each file holds several faults; the list gives them in text order, and the text is what is left.
TEST(PreprocessRecovery, EveryFaultADiagnosticAndTheRestKept) {
  testing::TempDir dir("ostrel-recover");
  dir.write("inc.svh", "i `also_nope j\n`include \"deeper.svh\"\n");
  dir.write("deeper.svh", "`timescale 1\nk\n");
  const std::vector<Case> cases = {
      {"one of each",
       "`define M(a, b) a+b\n"
       "x `nope y\n"
       "`M(1)\n"
       "`include \"missing.svh\"\n"
       "`timescale foo\n"
       "`endif\n"
       "`define E `undefined_in_body\n"
       "z `E w\n"
       "`include \"inc.svh\"\n"
       "`ifdef X\n"
       "q\n",
       // The include found nowhere stands at its directive's line.
       {"DefineNotFound t.sv:2:3", "DefineArgNotFound t.sv:3:1", "Include > File t.sv:4",
        "Preprocess t.sv:5:1", "Preprocess t.sv:6:1", "DefineNotFound t.sv:8:3 in E",
        "Include > DefineNotFound inc.svh:1:3", "Include > Include > Preprocess deeper.svh:1:1",
        "Preprocess t.sv:10:1"},
       // The failed use in E leaves the blank after E's text and after its own.
       "\nx  y\n\n\n\n\n\nz    w\ni  j\n\nk\n\n\n\nq\n"},
      {"malformed directives go with their lines, a list without its ) with the rest",
       "`define 1x y\n"
       "a\n"
       "`line 3\n"
       "b `default_nettype foo\n"
       "`include\n"
       "c\n"
       "`define N(p) p\n"
       "d `N(1,\n"
       "e\n",
       {"Preprocess t.sv:1:1", "Preprocess t.sv:3:1", "Preprocess t.sv:4:3", "Preprocess t.sv:5:1",
        "Preprocess t.sv:8:3"},
       "\na\n\nb \n\nc\n\nd \n\n"},
      {"a definition continued over lines goes with all of them",
       "`define 7 a \\\n b\nc `else\nd\n",
       {"Preprocess t.sv:1:1", "Preprocess t.sv:3:3"},
       "\n\nc \nd\n"},
      {"faults inside expansions stand at the outermost use",
       "`define TWO(a, b) a b\n"
       "`define ONE(x) [`TWO(x)] `missing\n"
       "`define BAD `line\n"
       "`ONE(1) e `BAD f\n",
       {"DefineArgNotFound t.sv:4:1 in ONE", "DefineNotFound t.sv:4:1 in ONE", "Preprocess t.sv:4:11 in BAD"},
       "\n\n\n []   e   f\n"},
      {"resetall inside a module does nothing",
       "`define K 1\nmodule m; `resetall\nendmodule\n`K\n",
       {"Preprocess t.sv:2:11"},
       "\nmodule m; \nendmodule\n 1 \n"},
      {"every conditional left open at the end, nested or not",
       "`ifdef A\na\n`ifndef B\nb\n`endif\n`ifdef C\n`ifdef D\nd\n",
       {"Preprocess t.sv:1:1", "Preprocess t.sv:6:1", "Preprocess t.sv:7:1"},
       "\na\n\nb\n\n\n\nd\n"},
      // The grammar refuses the lone backtick; a conditional without its partner is taken first.
      {"conditionals without their partners where the grammar refuses the text",
       "`endif\n` ;\n`ifdef A\n`ifndef B\nb\n",
       {"Preprocess t.sv:1:1", "Preprocess t.sv:2:1", "Preprocess t.sv:3:1", "Preprocess t.sv:4:1"},
       "\n\n\n\nb\n"},
      {"an unterminated comment takes the rest",
       "a `u\nb /* c\nd\n",
       {"DefineNotFound t.sv:1:3", "Preprocess t.sv:2:3"},
       "a \nb \n\n"},
      {"text without faults is the strict form's",
       "`define W(a) <a>\n`W(1) `ifdef W x `endif\n",
       {},
       "\n <1>   x \n"},
  };
  for (const Case& c : cases) {
    const Recovered r = recover(c.text, dir);
    EXPECT_EQ(r.diagnostics, c.diagnostics) << c.name;
    EXPECT_EQ(r.text, c.remains) << c.name;
    if (c.diagnostics.empty()) {
      Expected<Preprocessed> strict = preprocess_str(c.text, dir.path() / "t.sv", {}, {dir.path()});
      ASSERT_TRUE(strict.ok()) << c.name;
      EXPECT_EQ(strict.value().text.text(), r.text) << c.name;
    }
  }
}

// Each diagnostic gives the strict form's reason: of conditionals left open, the directive's word.
TEST(PreprocessRecovery, ReasonsOfConditionals) {
  Options options;
  options.recover = true;
  Expected<Preprocessed> p = preprocess_str("`endif\n` ;\n`ifdef A\n`ifndef B\nb\n", "t.sv", {}, {}, options);
  ASSERT_TRUE(p.ok());
  std::vector<std::string> reasons;
  for (const Error& e : p.value().diagnostics) reasons.push_back(e.kind().detail()->reason);
  EXPECT_EQ(reasons, (std::vector<std::string>{
                         "`endif without `ifdef or `ifndef", "a backtick without a directive or macro name",
                         "`ifdef without a matching `endif", "`ifndef without a matching `endif"}));
}

// Every piece of the text that came from the file is the file's bytes where the origin map says.
TEST(PreprocessRecovery, OriginsOfWhatIsKept) {
  testing::TempDir dir("ostrel-recover");
  const std::string text = "a `u b\n`timescale\n  c `endif d\n`define M(x) x\ne `M() `M(f)\n";
  Preprocessed p;
  const Recovered r = recover(text, dir, 20, &p);
  EXPECT_EQ(r.diagnostics.size(), 3u);
  EXPECT_EQ(r.text, "a  b\n\n  c \n\ne     f \n");
  for (const OriginEntry& o : p.text.origins()) {
    if (!p.text.expansions_at(o.range.begin()).empty()) continue;  // mapped onto its use
    const std::string_view piece = p.text.text().substr(o.range.begin(), o.range.end() - o.range.begin());
    EXPECT_EQ(piece, std::string_view(text).substr(o.source_range.begin(), piece.size())) << o.range.begin();
  }
}

// At most the limit of diagnostics (0: no limit): the work stops at the next error, and the text made
// so far is given.
TEST(PreprocessRecovery, ErrorLimit) {
  testing::TempDir dir("ostrel-recover");
  const std::string text = "a `u1 b\n`line\nc `u3 d\n`u4\n";
  const Recovered two = recover(text, dir, 2);
  EXPECT_EQ(two.diagnostics, (std::vector<std::string>{"DefineNotFound t.sv:1:3", "Preprocess t.sv:2:1"}));
  EXPECT_EQ(two.text, "a  b\n\nc ");
  EXPECT_EQ(recover(text, dir, 0).diagnostics.size(), 4u);
  // Past the limit no more parse failures are looked for.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "`timescale\n";
  const Recovered some = recover(many + "x\n", dir, 3);
  EXPECT_EQ(some.diagnostics.size(), 3u);
  EXPECT_EQ(some.text, "\n\n\n");
  EXPECT_EQ(recover(many + "x\n", dir, 0).text, std::string(100, '\n') + "x\n");

  // Without a limit, parsing again after failures is bounded by 1 MiB and 32 times the source: over
  // 100120 bytes the 43rd lone backtick passes it and takes the rest of the text, but for its line feeds.
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "`\n";
  for (int i = 0; i < 50000; ++i) lines += "x\n";
  const Recovered bounded = recover(lines, dir, 0);
  EXPECT_EQ(bounded.diagnostics.size(), 43u);
  EXPECT_EQ(bounded.text, std::string(60 + 50000, '\n'));
}

// A use nested past the depth limit gives nothing; a bound on the work ends it, with the text so far.
TEST(PreprocessRecovery, LimitsOfExpansion) {
  testing::TempDir dir("ostrel-recover");
  const Recovered self = recover("`define R `R\na `R b\n", dir);
  EXPECT_EQ(self.diagnostics, (std::vector<std::string>{"Preprocess t.sv:2:3"}));
  // Each of the levels below the limit gives its body's blank, then the blank after an expansion.
  EXPECT_EQ(self.text, "\na " + std::string(2 * kMaxExpansionDepth, ' ') + " b\n");

  // Each level doubles 64 KiB: the tenth passes the bound of one expansion.
  std::string t = "`define A0 " + std::string(size_t{1} << 16, 'z') + "\n";
  for (int i = 1; i <= 10; ++i) {
    t +=
        "`define A" + std::to_string(i) + " `A" + std::to_string(i - 1) + "`A" + std::to_string(i - 1) + "\n";
  }
  const Recovered big = recover(t + "`u\n`A10\n`u2\n", dir);
  EXPECT_EQ(big.diagnostics, (std::vector<std::string>{"DefineNotFound t.sv:12:1", "Preprocess t.sv:13:1"}));
  EXPECT_EQ(big.text, std::string(11, '\n') + "\n");
}

}  // namespace
}  // namespace ostrel
