// Tests of where a failed parse or preprocessing is reported and what it says there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <ostrel/errors.hpp>
#include <ostrel/facade.hpp>
#include <ostrel/json.hpp>
#include <ostrel/preprocess.hpp>
#include <ostrel/report.hpp>

#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

// A count of zero or less gives an empty string. The line must bring its own line end, since
// nothing is put between the copies.
std::string repeat(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

// Line and column count from 1, so a failure at the first byte of a file is 1:1. A tab-like
// control byte takes one column: in the vertical tab row below, the tab is column 1 and the
// semicolon column 14.
struct Place {
  std::string file;  // the file name the position lies in
  uint64_t line;
  uint64_t column;
};

struct FailureCase {
  const char* name;
  std::string top;       // top.sv
  std::string included;  // inc.svh, when not empty
  Place at;
  // A subset: the parser may have tried more items than these, and the extra ones do not fail the
  // case.
  std::vector<std::string> expected;  // items the tried set holds
  // Compared whole and in order, so an empty list demands that the error names no expansion at
  // all.
  std::vector<std::string> macros;    // the expansions, innermost first
};

TEST(ParseFailure, ThePlaceWhereTheTextStopsMatchingAndWhatWasTried) {
  const std::vector<FailureCase> cases = {
      {"a bad statement deep in a long always_comb",
       "module m;\n  always_comb begin\n" + repeat("    y = a & b;\n", 40) +
           "    y = a + ;\n  end\nendmodule\n",
       "",
       {"top.sv", 43, 13},
       {"an expression"},
       {}},
      {"a bad class item after twenty good ones",
       "class c;\n" + repeat("  int f;\n", 20) + "  int g = ;\nendclass\n",
       "",
       {"top.sv", 22, 11},
       {"an expression"},
       {}},
      {"a bad module item after a generate block",
       "module m;\n  generate\n    if (1) begin : g\n      wire w;\n    end\n  endgenerate\n  sub u .a(w));\n"
       "endmodule\n",
       "",
       {"top.sv", 7, 9},
       {"\"(\""},
       {}},
      {"a missing endmodule at the end of the file",
       "module m;\n  wire w;\n",
       "",
       {"top.sv", 3, 1},
       {"endmodule"},
       {}},
      {"a keyword that runs on into a name: the word is an instance's type, which needs an instance",
       "module m;\nendmodulex\n",
       "",
       {"top.sv", 3, 1},
       {"an identifier"},
       {}},
      {"a lone closing parenthesis at the first byte", ")", "", {"top.sv", 1, 1}, {"a design element"}, {}},
      {"a fault inside an included file",
       "module m (\n`include \"inc.svh\"\n);\nendmodule\n",
       "  input a,\n  input b,,\n  input c\n",
       {"inc.svh", 2, 11},
       {"a port declaration"},
       {}},
      {"a fault inside a macro expansion, shown inside the use",
       "`define TWICE(x) x = 1; x = ;\nmodule m;\n  initial begin\n    `TWICE(v)\n  end\nendmodule\n",
       "",
       {"top.sv", 4, 8},
       {"an expression"},
       {"TWICE"}},
      {"a fault on the line after a use with arguments and a comment",
       "`define F(x) (x)\nmodule m;\n  assign a = `F(b) // c\n    + ;\nendmodule\n",
       "",
       {"top.sv", 4, 7},
       {"an expression"},
       {}},
      {"a fault inside a nested expansion names both macros, the innermost first",
       "`define INNER v = ;\n`define OUTER begin `INNER end\nmodule m;\n  initial `OUTER\nendmodule\n",
       "",
       {"top.sv", 4, 11},
       {"an expression"},
       {"INNER", "OUTER"}},
      // Line ends and blanks of every kind place the failure on its line.
      {"after lone carriage returns",
       "module m;\r  wire w;\r  assign y = ;\rendmodule\r",
       "",
       {"top.sv", 3, 14},
       {"an expression"},
       {}},
      {"after a byte-order mark, form feeds and vertical tabs",
       "\xEF\xBB\xBFmodule m;\f\n\v assign y = ;\nendmodule\n",
       "",
       {"top.sv", 2, 14},
       {"an expression"},
       {}},
      {"after 2,000 parentheses left open in a call",
       "module m; initial f(" + std::string(2000, '(') + "\nendmodule\n",
       "",
       {"top.sv", 2, 1},
       {"an expression"},
       {}},
  };
  for (const FailureCase& c : cases) {
    // Constructed inside the loop, so an inc.svh written for one case is not there for the next.
    TempDir dir;
    const std::filesystem::path top = dir.write("top.sv", c.top);
    if (!c.included.empty()) dir.write("inc.svh", c.included);
    // The working directory stays as it is in this test; top.sv is given by its full path, and the
    // case's directory is passed along for the include of inc.svh.
    Expected<Parsed> r = kestle(top, {}, {dir.path()});
    // An ASSERT returns from the whole test, so the cases after a failing one do not run. It has
    // to stop here because the error is read next, and a successful result has none.
    ASSERT_FALSE(r.ok()) << c.name;
    const auto* parse = r.error().kind().get_if<ErrorKind::Parse>();
    // Both parts are needed before going on: the pointer is null for an error of another kind, and
    // the position may be absent, yet both are dereferenced below.
    ASSERT_TRUE(parse && parse->position) << c.name << ": " << to_string(r.error());
    const SourcePosition& at = *parse->position;
    EXPECT_EQ(at.path.filename().string(), c.at.file) << c.name;
    // The position holds a byte offset, so the file is read back in binary mode; a text mode that
    // changed line ends would shift the offsets against the text.
    std::ifstream in(at.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Turns the offset into line and column. The bare file name replaces the full path, which
    // keeps the temporary directory out of the comparison, and "m" is a filler message: the first
    // case gives "top.sv:43:13: m".
    const std::string line = message_line(c.at.file, text, at.offset, "m");
    EXPECT_EQ(line, c.at.file + ":" + std::to_string(c.at.line) + ":" + std::to_string(c.at.column) + ": m\n")
        << c.name;
    for (const std::string& item : c.expected) {
      EXPECT_NE(std::find(parse->expected.begin(), parse->expected.end(), item), parse->expected.end())
          << c.name << ": " << item << " not in " << expected_message(parse->expected);
    }
    // Sorted as a copy because adjacent_find sees equal items only when they are neighbours; the
    // parser's own list keeps its order.
    std::vector<std::string> distinct = parse->expected;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end())
        << c.name << ": an item twice";
    std::vector<std::string> macros;
    for (const ErrorKind::Expansion& e : parse->expansions) {
      macros.push_back(e.name);
      // The macros of these cases are all defined in top.sv, so the definition must lead there,
      // here with the full path.
      EXPECT_EQ(e.definition.path, top) << c.name;
    }
    EXPECT_EQ(macros, c.macros) << c.name;
  }
}

// Reads a whole file.
std::string file_text(const std::filesystem::path& path) {
  // Binary mode keeps the bytes that offsets are counted in. A file that cannot be opened gives an
  // empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two sides of one rule: the rows without a place must parse in spite of their bytes, and the rows
// with one must fail exactly at the first byte that breaks the encoding.
TEST(ParseFailure, BytesThatAreNotUtf8StandOnlyInCommentsAndStrings) {
  struct Row {
    const char* name;
    std::string top;
    std::string included;     // inc.svh, when not empty
    // An empty pair of braces in a row leaves this without a value, which is why the failing rows
    // spell out Place.
    std::optional<Place> at;  // where the parse fails; nothing when it succeeds
  };
  // The column is that of the bad byte, not of the token it spoils: in "module m" followed by \xe9
  // the name starts at column 8 and the failure is at 9. For a sequence of several bad bytes it is
  // the first of them, as in the overlong form, where ten good bytes put it at column 11.
  const std::vector<Row> rows = {
      {"a Latin-1 line comment", "// caf\xe9\nmodule m; endmodule\n", "", {}},
      {"a Latin-1 block comment over lines", "/* \xe9\n\xff */ module m; endmodule\n", "", {}},
      {"a string literal", "module m; initial $display(\"caf\xe9 \xff\"); endmodule\n", "", {}},
      {"a group not taken", "`ifdef NO\n\xff\n`endif\nmodule m; endmodule\n", "", {}},
      {"a comment in a macro body", "`define M 1 // \xe9\nmodule m; endmodule\n", "", {}},
      {"in a name", "module m\xe9; endmodule\n", "", Place{"top.sv", 1, 9}},
      {"between tokens", "module m;\n  wire \xff w;\nendmodule\n", "", Place{"top.sv", 2, 8}},
      {"ending an escaped identifier", "module m;\n  wire \\w\xff ;\nendmodule\n", "",
       Place{"top.sv", 2, 10}},
      {"a character cut at the end", "module m; endmodule\n\xc3", "", Place{"top.sv", 2, 1}},
      {"an overlong form", "module m; \xc0\xaf endmodule\n", "", Place{"top.sv", 1, 11}},
      {"in an included file", "`include \"inc.svh\"\n", "module m;\n\xed\xa0\x80\nendmodule\n",
       Place{"inc.svh", 2, 1}},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const std::filesystem::path top = dir.write("top.sv", row.top);
    if (!row.included.empty()) dir.write("inc.svh", row.included);
    Expected<Parsed> r = kestle(top, {}, {dir.path()});
    if (!row.at) {
      // The streamed text is evaluated only when the check fails, so error() is not called on a
      // successful result.
      EXPECT_TRUE(r.ok()) << row.name << ": " << to_string(r.error());
      continue;
    }
    ASSERT_FALSE(r.ok()) << row.name;
    // The error may be wrapped in others, so the loop follows the causes to the innermost one;
    // without a cause it stays at the outer error. The pointer leads into r, which must stay alive
    // while it is used.
    const Error* inner = &r.error();
    while (inner->error_cause() != nullptr) inner = inner->error_cause();
    const auto* parse = inner->kind().get_if<ErrorKind::Parse>();
    ASSERT_TRUE(parse && parse->position) << row.name << ": " << to_string(*inner);
    EXPECT_TRUE(parse->not_utf8) << row.name;
    // The fault lies in the bytes, not in the grammar, so no list of tried items may come with it.
    EXPECT_TRUE(parse->expected.empty()) << row.name;
    EXPECT_EQ(parse->position->path.filename().string(), row.at->file) << row.name;
    const std::string text = file_text(parse->position->path);
    // Checks place and reason together as one message line; parse_message must choose the encoding
    // text although the expected list is empty.
    EXPECT_EQ(message_line(row.at->file, text, parse->position->offset, parse_message(*parse)),
              row.at->file + ":" + std::to_string(row.at->line) + ":" + std::to_string(row.at->column) +
                  ": a byte that is not UTF-8, outside a comment or string literal\n")
        << row.name;
  }
}

TEST(ParseFailure, TheExpectedMessage) {
  struct Row {
    std::vector<std::string> items;
    const char* text;
  };
  // The last two rows mark the cut: eight items are all named, with "or" before the last, while of
  // ten the first eight are named and the rest become "or 2 more".
  const std::vector<Row> rows = {
      {{"endmodule"}, "expected endmodule"},
      {{"\";\"", "an identifier"}, "expected \";\" or an identifier"},
      {{"\"(\"", "\";\"", "end"}, "expected \"(\", \";\" or end"},
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "expected a, b, c, d, e, f, g or h"},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "expected a, b, c, d, e, f, g, h or 2 more"},
  };
  for (const Row& row : rows) EXPECT_EQ(expected_message(row.items), row.text);
  // Built by hand with no expected items: the flag alone must select the message, and the position
  // does not appear in it.
  ErrorKind::Parse deep(SourcePosition{"a.sv", 0});
  deep.too_deep = true;
  EXPECT_EQ(parse_message(deep), "nesting too deep to parse");
}

// The lines that show place FILE:LINE:COL: the message line, then the location block of `source`, the
// text of that line.
std::string shown(const std::string& file, int line, int column, const std::string& message,
                  const std::string& source) {
  const std::string number = std::to_string(line);
  const std::string bar(number.size() + 1, ' ');
  const std::string place = file + ":" + number + ":" + std::to_string(column);
  // The column must be at least 1: with 0 the count of blanks would wrap round to a huge size and
  // the string constructor would throw.
  return place + ": " + message + "\n " + place + "\n" + bar + "|\n" + number + " | " + source + "\n" + bar +
         "| " + std::string(column - 1, ' ') + "^\n";
}

struct PreprocessCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // top.sv first
  std::string out;                                         // what kestle prints after "parse failed: ..."
};

// Every failure of the preprocessor, each from its smallest text: the place (inside an expansion, the
// use in the file) and the reason, the same in the text form and in the JSON.
TEST(PreprocessFailure, EachNamesItsPlaceAndReason) {
  std::string chain = "`define M0 x\n";
  for (int i = 1; i <= kMaxExpansionDepth; ++i) {
    chain += "`define M" + std::to_string(i) + " `M" + std::to_string(i - 1) + "\n";
  }
  const std::string deep_use = "`M" + std::to_string(kMaxExpansionDepth);
  // The file f64.svh asks for f65.svh, which is not written. The include limit therefore has to be
  // reported before the absence of the file.
  std::vector<std::pair<std::string, std::string>> nested_files = {{"top.sv", "`include \"f1.svh\"\n"}};
  for (int i = 1; i <= kMaxIncludeDepth; ++i) {
    nested_files.emplace_back("f" + std::to_string(i) + ".svh",
                              "`include \"f" + std::to_string(i + 1) + ".svh\"\n");
  }
  // A chain as deep as the limit shows its three innermost links and its outermost one.
  const std::string hidden = " ... " + std::to_string(kMaxIncludeDepth - 4) + " more includes\n";
  // Three links, 60 hidden ones and the outermost make 64, the full depth. Every link reads
  // top.sv:1 because the file includes itself from its first line.
  const std::string self_from = repeat(" included from top.sv:1\n", 3) + hidden + " included from top.sv:1\n";
  std::string nested_from;
  // Gives f63, f62 and f61, the innermost links around f64.svh. The 60 hidden ones are then f60
  // down to f1, and top.sv closes the chain.
  for (int i = kMaxIncludeDepth - 1; i >= kMaxIncludeDepth - 3; --i)
    nested_from += " included from f" + std::to_string(i) + ".svh:1\n";
  nested_from += hidden + " included from top.sv:1\n";
  std::string bomb = "`define X0 x\n";
  for (int i = 1; i <= 40; ++i) {
    bomb += "`define X" + std::to_string(i) + " `X" + std::to_string(i - 1) + " `X" + std::to_string(i - 1) +
            "\n";
  }
  bomb += "`X40\n";
  // The budget grows with the size of the source, so this must come after the last line is added
  // to bomb.
  const std::string budget =
      std::to_string(kExpansionBytesPerFile + kExpansionBytesPerSourceByte * bomb.size());

  // The limits 256 and 64 are written out in the messages, while the texts above are built from
  // the constants; a changed constant needs these rows changed too. Conditionals are reported
  // where they opened, and an `ifdef in a comment opens nothing, so the second `endif of that row
  // is a stray one.
  const std::vector<PreprocessCase> cases = {
      {"a macro that uses itself",
       {{"top.sv", "`define R `R\n`R\n"}},
       shown("top.sv", 2, 1, "macro R uses itself: expansions nested deeper than the limit of 256", "`R")},
      {"two macros that use each other",
       {{"top.sv", "`define P `Q\n`define Q `P\nx `P\n"}},
       shown("top.sv", 3, 3, "macro P uses itself: expansions nested deeper than the limit of 256", "x `P")},
      {"expansions nested past the limit",
       {{"top.sv", chain + deep_use + "\n"}},
       shown("top.sv", kMaxExpansionDepth + 2, 1,
             "macro expansions nested deeper than the limit of 256, at macro M0", deep_use)},
      {"a file that includes itself",
       {{"top.sv", "`include \"top.sv\"\n"}},
       shown("top.sv", 1, 1, "file top.sv includes itself: includes nested deeper than the limit of 64",
             "`include \"top.sv\"") +
           self_from},
      {"includes nested past the limit", nested_files,
       shown("f64.svh", 1, 1, "includes nested deeper than the limit of 64, at file f65.svh",
             "`include \"f65.svh\"") +
           nested_from},
      {"an argument list without its )",
       {{"top.sv", "`define M(a) a\nx `M(1\n"}},
       shown("top.sv", 2, 3, "unterminated argument list of macro M, started at top.sv:2:5", "x `M(1")},
      {"too few arguments",
       {{"top.sv", "`define M(a, b) a b\n`M(1)\n"}},
       shown("top.sv", 2, 1, "too few arguments to macro M: formal b has no value and no default", "`M(1)")},
      {"no argument list",
       {{"top.sv", "`define M(a) a\n`M\n"}},
       shown("top.sv", 2, 1, "macro M is used without arguments: formal a has no value and no default",
             "`M")},
      {"a stray endif",
       {{"top.sv", "`endif\n"}},
       shown("top.sv", 1, 1, "`endif without `ifdef or `ifndef", "`endif")},
      {"a stray else",
       {{"top.sv", "x `else\n"}},
       shown("top.sv", 1, 3, "`else without `ifdef or `ifndef", "x `else")},
      {"a stray elsif",
       {{"top.sv", "`elsif A\n"}},
       shown("top.sv", 1, 1, "`elsif without `ifdef or `ifndef", "`elsif A")},
      {"an ifdef without endif, where it opened",
       {{"top.sv", "\n`ifdef A\nx\n"}},
       shown("top.sv", 2, 1, "`ifdef without a matching `endif", "`ifdef A")},
      {"an ifdef with its else, without endif",
       {{"top.sv", "`ifdef A\nx\n`else\ny\n"}},
       shown("top.sv", 1, 1, "`ifdef without a matching `endif", "`ifdef A")},
      {"an endif too many after a closed ifdef",
       {{"top.sv", "`ifdef A\n`endif\n// `ifdef B\n`endif\n"}},
       shown("top.sv", 4, 1, "`endif without `ifdef or `ifndef", "`endif")},
      {"a line directive with a negative number",
       {{"top.sv", "`line -5 \"a.sv\" 0\n"}},
       shown("top.sv", 1, 1, "`line needs a line number, a file name in double quotes and a level 0, 1 or 2",
             "`line -5 \"a.sv\" 0")},
      {"a block comment never closed, where it opened",
       {{"top.sv", "x\n /* y\n"}},
       shown("top.sv", 2, 2, "unterminated block comment", " /* y")},
      {"a lone backtick",
       {{"top.sv", "x `\n"}},
       shown("top.sv", 1, 3, "a backtick without a directive or macro name", "x `")},
      {"an undefined macro",
       {{"top.sv", "x `NOPE\n"}},
       shown("top.sv", 1, 3, "macro NOPE is not defined", "x `NOPE")},
      {"an undefined macro inside an expansion: at the use, naming the expansion",
       {{"top.sv", "`define B `NOPE\n`B\n"}},
       shown("top.sv", 2, 1, "macro NOPE is not defined", "`B") +
           "in expansion of macro B defined at top.sv:1\n"},
      {"a failure inside an included file",
       {{"top.sv", "\n`include \"inc.svh\"\n"}, {"inc.svh", "`endif\n"}},
       shown("inc.svh", 1, 1, "`endif without `ifdef or `ifndef", "`endif") + " included from top.sv:2\n"},
      {"a macro bomb stops at the expansion budget",
       {{"top.sv", bomb}},
       shown("top.sv", 42, 1,
             "expansion of macro X40 exceeds the limit of " + budget +
                 " bytes that the macro expansions of this file may build",
             "`X40")},
  };
  // Saved once, because the loop switches into a case's directory and back twice.
  const std::filesystem::path home = std::filesystem::current_path();
  for (const PreprocessCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, text] : c.files) dir.write(name, text);
    std::filesystem::current_path(dir.path());
    // The relative name, resolved in the case's directory, makes the reported paths plain "top.sv"
    // with no temporary directory in them.
    const Expected<Parsed> r = kestle("top.sv", {}, {});
    // Restored before the ASSERT below, which would otherwise leave the test, and the tests after
    // it, in the case's directory.
    std::filesystem::current_path(home);
    ASSERT_FALSE(r.ok());
    // The error holds relative paths and the working directory is home again, so the case's
    // directory is put in front here.
    const auto read = [&](const std::filesystem::path& p) {
      std::ifstream in(dir.path() / p, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(failure_text("top.sv", r.error(), read), "parse failed: \"top.sv\"\n" + c.out);
    // The JSON carries the place and the message of the text's first line.
    const std::string first = c.out.substr(0, c.out.find('\n'));
    // Splits "top.sv:2:1: macro R uses itself: ..." at the colons 6, 8 and 10; the message starts
    // two past the third, at 12. Later colons belong to the message. File names in the cases must
    // hold no colon.
    const size_t colon1 = first.find(':'), colon2 = first.find(':', colon1 + 1),
                 colon3 = first.find(':', colon2 + 1);
    std::string message;
    // Writes the quotes and escapes as well, so the message is added below without quotes of its
    // own.
    write_json_string(message, first.substr(colon3 + 2));
    const FailureReport report = failure_report("top.sv", r.error(), read);
    EXPECT_EQ(report.file.string(), first.substr(0, colon1));
    EXPECT_EQ(std::to_string(report.line) + ":" + std::to_string(report.column),
              first.substr(colon1 + 1, colon3 - colon1 - 1));
    std::ostringstream json;
    // Unlike failure_text and failure_report, write_json is given no reader, so the relative paths
    // must resolve from the working directory while it runs.
    std::filesystem::current_path(dir.path());
    write_json(json, "top.sv", r.error());
    std::filesystem::current_path(home);
    // Left without a closing brace, since more fields may follow the message in the object.
    std::string fields = "{\"file\":\"" + first.substr(0, colon1) +
                         "\",\"line\":" + first.substr(colon1 + 1, colon2 - colon1 - 1) +
                         ",\"column\":" + first.substr(colon2 + 1, colon3 - colon2 - 1) +
                         ",\"message\":" + message;
    EXPECT_NE(json.str().find(",\"error\":" + fields), std::string::npos) << json.str();
    // Compares two truths: the JSON has a filled list exactly when the report has links.
    EXPECT_EQ(json.str().find("\"included_from\":[{\"file\":") != std::string::npos,
              !report.included_from.empty());
    // The report and the JSON keep the whole chain, which the text cuts: a link is "{"file":...}" in the
    // JSON's list, a line of the text or one of the N of " ... N more includes".
    const std::string& doc = json.str();
    size_t in_json = 0, in_text = 0;
    // The search starts at the list because the error object itself opens with "file" and would be
    // counted as a link. Without a list the loop does not run and the count stays 0.
    const size_t list = doc.find("\"included_from\":");
    for (size_t p = doc.find("{\"file\":", list); list != std::string::npos && p != std::string::npos;
         p = doc.find("{\"file\":", p + 1)) {
      ++in_json;
    }
    for (size_t p = c.out.find(" included from "); p != std::string::npos;
         p = c.out.find(" included from ", p + 1))
      ++in_text;
    // Skips the five characters of " ... "; stoul then reads the digits and stops at the blank.
    // For the file that includes itself, four printed lines and 60 give 64.
    if (const size_t more = c.out.find(" ... "); more != std::string::npos)
      in_text += std::stoul(c.out.substr(more + 5));
    EXPECT_EQ(in_json, report.included_from.size());
    EXPECT_EQ(in_text, report.included_from.size());
    EXPECT_EQ(json.str().find("\"expansions\":[{\"macro\":") != std::string::npos,
              !report.expansions.empty());
  }
}

// A parse failure in an included file names the includes around it, the innermost first, also where it
// lies at the end of the text (the end of the last included file).
TEST(ParseFailure, InAnIncludedFileNamesTheIncludes) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // top.sv first
    std::string file;
    uint64_t line, column;
    // Compared whole and in order; an empty list demands that no include is named, even when the
    // text had one earlier.
    std::vector<ErrorKind::IncludedFrom> from;
  };
  // In "module m(;" the semicolon is column 10. The last row has no line end after either text, so
  // the parse stops just past the seven characters of "wire w;", at column 8 of a.svh, and not
  // back in top.sv.
  const std::vector<Row> rows = {
      {"two includes deep",
       {{"top.sv", "`include \"a.svh\"\n"}, {"a.svh", "\n`include \"b.svh\"\n"}, {"b.svh", "module m(;\n"}},
       "b.svh",
       1,
       10,
       {{"a.svh", 2}, {"top.sv", 1}}},
      {"after the include: no include around it",
       {{"top.sv", "`include \"a.svh\"\nmodule n(;\n"}, {"a.svh", "module m; endmodule\n"}},
       "top.sv",
       2,
       10,
       {}},
      {"at the end of the text, inside the last include",
       {{"top.sv", "module m;\n`include \"a.svh\""}, {"a.svh", "wire w;"}},
       "a.svh",
       1,
       8,
       {{"top.sv", 2}}},
  };
  const std::filesystem::path home = std::filesystem::current_path();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    for (const auto& [name, text] : row.files) dir.write(name, text);
    std::filesystem::current_path(dir.path());
    const Expected<Parsed> r = kestle("top.sv", {}, {});
    ASSERT_FALSE(r.ok());
    const auto read = [](const std::filesystem::path& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // This reader opens the paths as they stand, so the report and the text must both be made
    // before the working directory is restored.
    const FailureReport report = failure_report("top.sv", r.error(), read);
    const std::string text = failure_text("top.sv", r.error(), read);
    std::filesystem::current_path(home);
    EXPECT_EQ(report.file.string(), row.file);
    EXPECT_EQ(report.line, row.line);
    EXPECT_EQ(report.column, row.column);
    EXPECT_EQ(report.included_from, row.from);
    // The text ends with the caret line of the location block, then a line per include.
    std::string lines;
    for (const ErrorKind::IncludedFrom& f : row.from) {
      lines += " included from " + f.file.string() + ":" + std::to_string(f.line) + "\n";
    }
    // Must stop the test on a mismatch, since the subtraction of sizes below relies on the text
    // being at least this long.
    ASSERT_TRUE(text.ends_with(lines)) << text;
    // The extra 1 drops the line end of the caret line; otherwise the search for the last line end
    // would find that one and yield an empty line.
    const std::string before = text.substr(0, text.size() - lines.size() - 1);
    EXPECT_EQ(before.substr(before.rfind('\n') + 1, 4), "  | ") << text;
  }
}

// The text form prints a chain of includes whole up to five links; a longer one, its three innermost
// links, " ... N more includes" and its outermost, so that N is never less than two.
TEST(ParseFailure, ALongIncludeChainIsCutInTheText) {
  // Depth counts the includes. Five is the longest chain printed whole, six the shortest that is
  // cut, and nine shows the hidden number growing.
  for (const int depth : {5, 6, 9}) {
    SCOPED_TRACE(depth);
    TempDir dir;
    dir.write("top.sv", "`include \"f1.svh\"\n");
    for (int i = 1; i < depth; ++i)
      dir.write("f" + std::to_string(i) + ".svh", "\n`include \"f" + std::to_string(i + 1) + ".svh\"\n");
    // The undefined macro makes the innermost file fail, so the whole chain surrounds the failure.
    dir.write("f" + std::to_string(depth) + ".svh", "`NOPE\n");
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const Expected<Parsed> r = kestle("top.sv", {}, {});
    std::filesystem::current_path(home);
    ASSERT_FALSE(r.ok());
    const auto read = [&](const std::filesystem::path& p) {
      std::ifstream in(dir.path() / p, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string expected;
    for (int i = depth - 1; i >= 1; --i) {
      // With depth 6 the links f5, f4 and f3 are written, then i is 2 and " ... 2 more includes"
      // stands for f2 and f1. With depth 5 the loop runs through, and four links and top.sv make
      // five.
      if (depth > 5 && i == depth - 4) {
        expected += " ... " + std::to_string(depth - 4) + " more includes\n";
        break;
      }
      expected += " included from f" + std::to_string(i) + ".svh:2\n";
    }
    expected += " included from top.sv:1\n";
    const std::string text = failure_text("top.sv", r.error(), read);
    // The caret line is part of the ending checked, so nothing may stand between the location
    // block and the chain.
    EXPECT_TRUE(text.ends_with("^\n" + expected)) << text;
    // The cut belongs to the text alone: the report must still hold all the links.
    EXPECT_EQ(failure_report("top.sv", r.error(), read).included_from.size(), size_t(depth));
  }
}

}  // namespace
}  // namespace ostrel
