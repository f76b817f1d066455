// Tests of where a failed parse is reported and what it says was expected there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ostrel/errors.hpp>
#include <ostrel/facade.hpp>
#include <ostrel/report.hpp>

#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

std::string repeat(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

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
  std::vector<std::string> expected;  // items the tried set holds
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
  };
  for (const FailureCase& c : cases) {
    TempDir dir;
    const std::filesystem::path top = dir.write("top.sv", c.top);
    if (!c.included.empty()) dir.write("inc.svh", c.included);
    Expected<Parsed> r = kestle(top, {}, {dir.path()});
    ASSERT_FALSE(r.ok()) << c.name;
    const auto* parse = r.error().kind().get_if<ErrorKind::Parse>();
    ASSERT_TRUE(parse && parse->position) << c.name << ": " << to_string(r.error());
    const SourcePosition& at = *parse->position;
    EXPECT_EQ(at.path.filename().string(), c.at.file) << c.name;
    std::ifstream in(at.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = message_line(c.at.file, text, at.offset, "m");
    EXPECT_EQ(line, c.at.file + ":" + std::to_string(c.at.line) + ":" + std::to_string(c.at.column) + ": m\n")
        << c.name;
    for (const std::string& item : c.expected) {
      EXPECT_NE(std::find(parse->expected.begin(), parse->expected.end(), item), parse->expected.end())
          << c.name << ": " << item << " not in " << expected_message(parse->expected);
    }
    std::vector<std::string> distinct = parse->expected;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end())
        << c.name << ": an item twice";
    std::vector<std::string> macros;
    for (const ErrorKind::Expansion& e : parse->expansions) {
      macros.push_back(e.name);
      EXPECT_EQ(e.definition.path, top) << c.name;
    }
    EXPECT_EQ(macros, c.macros) << c.name;
  }
}

TEST(ParseFailure, TheExpectedMessage) {
  struct Row {
    std::vector<std::string> items;
    const char* text;
  };
  const std::vector<Row> rows = {
      {{"endmodule"}, "expected endmodule"},
      {{"\";\"", "an identifier"}, "expected \";\" or an identifier"},
      {{"\"(\"", "\";\"", "end"}, "expected \"(\", \";\" or end"},
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "expected a, b, c, d, e, f, g or h"},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "expected a, b, c, d, e, f, g, h or 2 more"},
  };
  for (const Row& row : rows) EXPECT_EQ(expected_message(row.items), row.text);
  ErrorKind::Parse deep(SourcePosition{"a.sv", 0});
  deep.too_deep = true;
  EXPECT_EQ(parse_message(deep), "nesting too deep to parse");
}

}  // namespace
}  // namespace ostrel
