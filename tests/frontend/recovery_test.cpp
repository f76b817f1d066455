// The recovering parse: files with several faults give every diagnostic at its place, a tree that keeps
// the well-formed units and a text that the tree's tokens give back whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/nodes.hpp>
#include <ostrel/report.hpp>

#include "tools/rule_runner.hpp"
#include "tools/temp_dir.hpp"

namespace {

using ostrel::testing::TempDir;

struct Case {
  const char* name;
  std::string text;                                        // top.sv
  std::vector<std::pair<std::string, std::string>> files;  // more files, beside it
  std::vector<std::pair<uint64_t, uint64_t>> places;       // (line, column) of each diagnostic
  std::vector<std::string> names;  // modules, classes and functions that must stand in the tree
};

// The names of the modules, classes and functions of a tree: the first token under each such name.
std::set<std::string> unit_names(const ostrel::SyntaxTree& tree) {
  std::set<std::string> out;
  ostrel::EventIter it(tree.root().ref());
  bool in_name = false;
  while (auto e = it.next()) {
    const ostrel::NodeKind k = e->node.kind();
    if (k == ostrel::NodeKind::ModuleIdentifier || k == ostrel::NodeKind::ClassIdentifier ||
        k == ostrel::NodeKind::FunctionIdentifier) {
      in_name = e->kind == ostrel::NodeEvent::Enter;
    } else if (in_name && k == ostrel::NodeKind::Locate && e->kind == ostrel::NodeEvent::Enter) {
      out.insert(std::string(tree.str(*e->node.get_if<ostrel::Locate>())));
      in_name = false;
    }
  }
  return out;
}

TEST(Recovery, EveryFaultAtItsPlaceAndTheRestInTheTree) {
  const std::vector<Case> cases = {
      {"a fault in each of three modules",
       "module a;\n  wire x\n  assign x = 1;\nendmodule\n"
       "module b;\n  initial begin\n    x = 1;\n    y = ;\n    z = 2;\n  end\nendmodule\n"
       "module c(input p);\n  always @(posedge p) begin\n    if (p q <= 1;\n  end\nendmodule\n"
       "module d;\nendmodule\n",
       {},
       {{3, 3}, {8, 9}, {14, 11}},
       {"a", "b", "c", "d"}},
      {"a port connection and a class item",
       "module top;\n  sub u(.a(x), .b(y) .c(z));\nendmodule\n"
       "class k;\n  int i\n  function void f();\n    i = 1;\n  endfunction\nendclass\n"
       "module after;\nendmodule\n",
       {},
       {{2, 22}, {6, 3}},
       {"top", "k", "f", "after"}},
      {"a missing end and a missing endmodule",
       "module m;\n  initial begin\n    a = 1;\nendmodule\n"
       "module n;\n  wire w;\n"
       "module p;\nendmodule\n",  // p nests in n, which the end of the text leaves open
       {},
       {{4, 1}, {9, 1}},
       {"m", "n", "p"}},
      {"statements of a function and of a case",
       "module m;\n  function int f(int v);\n    v = v +;\n    return v;\n  endfunction\n"
       "  always_comb case (s)\n    0: y = ;\n    default: y = 1;\n  endcase\nendmodule\n",
       {},
       {{3, 12}, {7, 12}},
       {"m", "f"}},
      {"inside a macro use and inside an included file",
       "`define ASSIGN(l, r) assign l = r\nmodule m;\n  `ASSIGN(a, ) ;\nendmodule\n"
       "`include \"part.svh\"\nmodule z;\nendmodule\n",
       {{"part.svh", "module inc;\n  wire [3:0 w;\nendmodule\n"}},
       {{3, 16}, {2, 13}},
       {"m", "inc", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path top = dir.write("top.sv", c.text);
    for (const auto& [name, text] : c.files) dir.write(name, text);
    ostrel::Options options;
    options.recover = true;
    ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle(top, {}, {dir.path()}, options);
    ASSERT_TRUE(parsed) << ostrel::to_string(parsed.error());
    std::vector<std::pair<uint64_t, uint64_t>> places;
    for (const ostrel::Error& e : parsed.value().diagnostics) {
      EXPECT_TRUE(e.kind().is<ostrel::ErrorKind::Parse>());
      const ostrel::FailureReport r = ostrel::failure_report(top, e, [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      });
      places.emplace_back(r.line, r.column);
    }
    EXPECT_EQ(places, c.places);
    const ostrel::SyntaxTree& tree = parsed.value().tree;
    const std::set<std::string> names = unit_names(tree);
    for (const std::string& n : c.names) EXPECT_TRUE(names.count(n)) << n;
    const std::string_view text = tree.text().text();
    EXPECT_EQ(ostrel::testing::lossless_mismatch(tree.root().ref(), text, text.size()), "");
  }
}

// Without recovery the call fails as before; valid text gives the strict tree and no diagnostic.
TEST(Recovery, StrictFormAndValidTextUnchanged) {
  ostrel::Options options;
  options.recover = true;
  const std::string bad = "module a; wire x endmodule\n";
  EXPECT_FALSE(ostrel::kestle_str(bad, "a.sv", {}, {}));
  ostrel::Expected<ostrel::Parsed> fixed = ostrel::kestle_str(bad, "a.sv", {}, {}, options);
  ASSERT_TRUE(fixed);
  ASSERT_EQ(fixed.value().diagnostics.size(), 1u);
  EXPECT_NE(fixed.value().tree.text_form().find("(missing)"), std::string::npos);
  const std::string good = "module a; wire x; endmodule\n";
  ostrel::Expected<ostrel::Parsed> strict = ostrel::kestle_str(good, "a.sv", {}, {});
  ostrel::Expected<ostrel::Parsed> recovered = ostrel::kestle_str(good, "a.sv", {}, {}, options);
  ASSERT_TRUE(strict && recovered);
  EXPECT_TRUE(recovered.value().diagnostics.empty());
  EXPECT_EQ(recovered.value().tree.text_form(), strict.value().tree.text_form());
}

// Any text ends with a tree in bounded work, and the error limit bounds the diagnostics.
TEST(Recovery, ErrorLimitAndNoise) {
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(" ;()[]{}abcmodule end,=+\n"[(x >> 16) % 25]);
  }
  for (size_t limit : {size_t{0}, size_t{1}, size_t{5}, size_t{20}}) {
    ostrel::Options options;
    options.recover = true;
    options.error_limit = limit;
    ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle_str(noise, "noise.sv", {}, {}, options);
    ASSERT_TRUE(parsed) << limit;
    if (limit) {
      EXPECT_LE(parsed.value().diagnostics.size(), limit);
    }
    EXPECT_FALSE(parsed.value().diagnostics.empty());
    const std::string_view text = parsed.value().tree.text().text();
    EXPECT_EQ(ostrel::testing::lossless_mismatch(parsed.value().tree.root().ref(), text, text.size()), "");
  }
}

// More faults than the limit: the first `limit` diagnostics at their places, and the tree of the text
// up to the item after the last of them, what is open there closed with missing tokens at the end.
TEST(Recovery, FaultsPastTheLimitKeepTheFirstDiagnosticsAndTheTree) {
  std::string text = "module m;\n  initial begin\n";
  for (int i = 0; i < 12; ++i) text += "    x = ;\n    y = 1;\n";
  text += "  end\nendmodule\nmodule after; endmodule\n";
  for (size_t limit : {size_t{1}, size_t{5}, size_t{11}}) {
    ostrel::Options options;
    options.recover = true;
    options.error_limit = limit;
    ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle_str(text, "m.sv", {}, {}, options);
    ASSERT_TRUE(parsed) << limit;
    const ostrel::SyntaxTree& tree = parsed.value().tree;
    std::vector<uint64_t> lines;
    for (const ostrel::Error& e : parsed.value().diagnostics) {
      lines.push_back(
          ostrel::failure_report("m.sv", e, [&](const std::filesystem::path&) { return text; }).line);
    }
    std::vector<uint64_t> expected;
    for (size_t i = 0; i < limit; ++i) expected.push_back(3 + 2 * i);
    EXPECT_EQ(lines, expected) << limit;
    EXPECT_TRUE(unit_names(tree).count("m")) << limit;
    EXPECT_NE(tree.text_form().find("(missing)"), std::string::npos) << limit;
    const std::string_view t = tree.text().text();
    EXPECT_EQ(ostrel::testing::lossless_mismatch(tree.root().ref(), t, t.size()), "") << limit;
  }
}

}  // namespace
