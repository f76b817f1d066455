// Every source file of a parse comes back byte for byte from the text and its dropped pieces: over the
// acceptance units, the whole-file golden cases and a generated corpus, with comments kept and not.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <ostrel/ostrel.hpp>

#include "acceptance/acceptance_cases.hpp"
#include "tools/case_file.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The first offset where a and b differ, for the message.
size_t first_difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// Every reading of every source file of `text` rebuilds to the bytes of the file.
void expect_rebuilt(const PreprocessedText& text, const std::string& what) {
  ASSERT_GT(text.source_count(), 0u) << what;
  for (size_t k = 0; k < text.source_count(); ++k) {
    const std::string read = testing::read_file(text.source_path(k));
    const std::optional<std::string> rebuilt = text.rebuild(k);
    ASSERT_TRUE(rebuilt) << what << ": " << text.source_path(k) << " leaves a byte out or holds one twice";
    EXPECT_EQ(*rebuilt, read) << what << ": " << text.source_path(k) << " differs at byte "
                              << first_difference(*rebuilt, read);
  }
}

// Preprocesses `file` with comments kept and not; each text rebuilds its files. Where the file parses,
// it parses with comments kept too, and the tree's source files are those read from disk. Returns how
// many of the two parsed.
int round_trip(const fs::path& file, const std::vector<fs::path>& include_paths, const std::string& what) {
  int parses = 0;
  for (const bool keep : {false, true}) {
    Options options;
    options.keep_comments = keep;
    const std::string label = what + (keep ? " (comments kept)" : "");
    Expected<Preprocessed> pre = preprocess(file, {}, include_paths, options);
    if (!pre) continue;  // a preprocessor failure has no text
    expect_rebuilt(pre.value().text, label);
    Expected<Parsed> parsed = kestle(file, {}, include_paths, options);
    if (!parsed) {
      EXPECT_FALSE(keep && kestle(file, {}, include_paths)) << label << ": kept comments break the parse";
      continue;
    }
    ++parses;
    for (const SourceFile& f : source_files(parsed.value().tree)) {
      EXPECT_EQ(f.text, testing::read_file(f.path)) << label << ": " << f.path;
    }
  }
  return parses;
}

TEST(RoundTrip, AcceptanceUnits) {
  const std::vector<testing::AcceptanceCase> cases = testing::load_acceptance_cases(OSTREL_ACCEPTANCE_DIR);
  ASSERT_FALSE(cases.empty());
  const fs::path here = fs::current_path();
  for (const testing::AcceptanceCase& c : cases) {
    // Run in the unit's directory, as kestle runs there, so that its includes are found as written.
    fs::current_path(c.dir);
    round_trip(c.file, {"include"}, c.dir.filename().string());
    fs::current_path(here);
  }
}

TEST(RoundTrip, WholeFileGoldenCases) {
  const TempDir dir;
  int n = 0;
  for (const testing::Case& c : testing::load_cases(OSTREL_CORPUS_DIR)) {
    if (c.rule != "source_text") continue;
    ++n;
    const std::string what = c.file + ": " + c.name;
    // A failing case stops where it fails; it still preprocesses and rebuilds.
    const int parses = round_trip(dir.write("case" + std::to_string(n) + ".sv", c.input), {}, what);
    if (c.has_expect && c.expect.find("failed at") == std::string::npos) {
      EXPECT_EQ(parses, 2) << what;
    }
  }
  EXPECT_GT(n, 0);
}

// A generated corpus: files built from fragments of every kind the preprocessor drops or keeps, in
// random order, with comments in every place they may stand: the directives before the module, the items
// inside it.
std::string pick(std::mt19937& rng, const std::vector<std::string>& fragments, int k) {
  std::string f = fragments[std::uniform_int_distribution<size_t>(0, fragments.size() - 1)(rng)];
  for (size_t p = f.find("_K"); p != std::string::npos; p = f.find("_K", p)) {
    f.replace(p, 2, "_" + std::to_string(k));
  }
  return f;
}

TEST(RoundTrip, GeneratedCorpus) {
  const std::vector<std::string> directives = {
      "// a line comment\n",
      "/* a block\n   comment over lines */\n",
      "`line 10 \"renamed.sv\" 0\n",
      "`timescale 1ns / 1ps /* trailing */\n",
      "`undef NEVER // not defined\n",
      "`ifdef NEVER\n`define LOST 1 /* inactive */\n`else // taken\n`define FOUND 1\n`endif\n",
      "\r\n",
  };
  const std::vector<std::string> items = {
      "// a line comment\n",
      "  /* a block\n   comment over lines */\n",
      "`ifdef W /* after the name */\nwire [`W-1:0] w_K;\n`else\nwire lost_K;\n`endif // closed\n",
      "`ifndef NOPE\n  `ifdef ALSO_NOPE\n  wire inner_K;\n  `elsif W\n  wire mid_K;\n  `endif\n`endif\n",
      "assign a_K = `ADD(1 /* in an argument */, // a line comment in an argument\n 2);\n",
      "`include \"inc.svh\" // included\n",
      "wire /* between tokens */ b_K; // after a token\n",
      "wire/* touching both tokens */g_K;\n",
      "int c_K = `__LINE__;\n",
      "wire d_K = `LONG(3) /* after a use */;\n",
      "wire e_K = `W'(`ADD(`W, 1));\r\n",
      "`define LOCAL_K(x) x /* in a body */ + 1 // ends here\nint f_K = `LOCAL_K(2);\n",
  };
  const TempDir dir;
  dir.write("inc.svh",
            "// the included file's first comment\n`ifndef INC_SVH\n`define INC_SVH\n"
            "/* block */ wire from_include; // trailing\n`endif\n// its last comment, without a line feed");
  std::mt19937 rng(52);
  for (int file = 0; file < 40; ++file) {
    std::string text = file % 2 ? "// before the first token\n" : "/* first */";
    text += "`define W 8 // a comment in a definition\n`define ADD(a, b) ((a) + /* inner */ (b))\n";
    text += "`define LONG(x) \\\n  x + \\\n  x\n";
    for (int k = 0; k < 4; ++k) text += pick(rng, directives, k);
    text += "module m" + std::to_string(file) + ";\n";
    for (int k = 0; k < 10; ++k) text += pick(rng, items, k);
    text += "endmodule";
    text += file % 3 ? "\n// at the end, no line feed" : " /* at the end */\n";
    const fs::path p = dir.write("gen" + std::to_string(file) + ".sv", text);
    EXPECT_EQ(round_trip(p, {dir.path()}, "generated " + std::to_string(file) + ":\n" + text), 2)
        << "generated " << file << " does not parse:\n"
        << text;
  }
}

TEST(RoundTrip, ByteOrderMarkAndEmptyFiles) {
  const TempDir dir;
  for (const std::string& text : {std::string("\xEF\xBB\xBFmodule m; endmodule\n"), std::string(),
                                  std::string("// only a comment"), std::string("`define A 1")}) {
    round_trip(dir.write("f.sv", text), {}, "file \"" + text + "\"");
  }
}

// What recovery leaves out of the text (a use it cannot expand, a directive that does not read, an
// include it cannot find) is dropped like any directive: the file still comes back.
TEST(RoundTrip, WithRecovery) {
  const TempDir dir;
  const std::string text =
      "`define ADD(a, b) a + b\nx = `ADD(1); // one\n`include \"none.svh\"\ny = `UNDEF;\n`timescale 1\n"
      "`endif\nz = 2; /* two */\n";
  const fs::path p = dir.write("r.sv", text);
  for (const bool keep : {false, true}) {
    Options options;
    options.recover = true;
    options.keep_comments = keep;
    Expected<Preprocessed> pre = preprocess(p, {}, {}, options);
    ASSERT_TRUE(pre);
    EXPECT_FALSE(pre.value().diagnostics.empty());
    expect_rebuilt(pre.value().text, keep ? "recovered, comments kept" : "recovered");
  }
}

}  // namespace
}  // namespace ostrel
