// Tests of the specify section that golden cases cannot show: the timing check names under the oldest
// keyword version, the shape of every check with blanks and comments between its tokens, and a cell
// module's specify block, by its rule and end to end through kestle.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "framework/keywords.hpp"
#include "framework/parser.hpp"
#include "tools/rule_fixture.hpp"
#include "tools/rule_runner.hpp"
#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel::parser {
namespace {

using Specify = ostrel::testing::RuleTest;

TEST_F(Specify, EveryCheckNameIsReadUnderTheOldestKeywords) {
  using U = SystemTimingCheck;
  struct Row {
    const char* text;
    uint32_t index;
  } rows[] = {
      {"$setup(d, posedge clk, 1);", U::SetupTimingCheck::index},
      {"$hold(posedge clk, d, 2, ntfr);", U::HoldTimingCheck::index},
      {"$setuphold(posedge clk, d, 1, 2);", U::SetupholdTimingCheck::index},
      {"$recovery(posedge clk, rst, 3);", U::RecoveryTimingCheck::index},
      {"$removal(posedge clk, rst, 3);", U::RemovalTimingCheck::index},
      {"$recrem(posedge clk, rst, 1, 2);", U::RecremTimingCheck::index},
      {"$skew(posedge a, negedge b, 0);", U::SkewTimingCheck::index},
      {"$timeskew(posedge a, negedge b, 0);", U::TimeskewTimingCheck::index},
      {"$fullskew(posedge a, negedge b, 0, 0);", U::FullskewTimingCheck::index},
      {"$period(posedge clk, 10);", U::PeriodTimingCheck::index},
      {"$width(posedge clk, 5, 0);", U::WidthTimingCheck::index},
      {"$nochange(posedge clk, d, 0, 0);", U::NochangeTimingCheck::index},
  };
  push_version("1364-1995");
  ASSERT_EQ(current_version(), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    parser_state().memo.clear();  // another text at the same offsets
    const std::string text = row.text;
    auto r = system_timing_check(Span::of(text));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rest().offset, text.size());
    EXPECT_EQ(r.node().index(), row.index);
  }
}

// The tokens of a check: a name, number or keyword (with the "$", "'" and "." inside it), "&&&", or any
// other character alone.
std::vector<std::string> tokens_of(const std::string& text) {
  static const std::regex token(R"(&&&|[$\w'.]+|\S)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
    out.push_back(it->str());
  }
  return out;
}

// The types form of a run without its last line ("consumed N").
std::string shape(const testing::RuleRun& run) { return run.types.substr(0, run.types.rfind("consumed ")); }

TEST_F(Specify, BlanksAndCommentsBetweenAllTokensLeaveTheShapeOfEveryCheck) {
  const char* checks[] = {
      "$setup(d, posedge clk, 1);",
      "$setup(d, clk, 10, );",
      "$setup(d, clk, 10, ntfr);",
      "$setup(d, clk, t_su + 1);",
      "$setup(d, edge [01, x1] clk &&& ~en, 1);",
      "$hold(posedge clk, d, 2, ntfr);",
      "$setuphold(posedge clk, d, 1, 2);",
      "$setuphold(clk, d, 1, 2, , , , dclk);",
      "$setuphold(clk, d, 1, 2, n, );",
      "$setuphold(clk, d, 1, 2, n, , , , dd [2]);",
      "$setuphold(clk, d, 1, 2, n, 1:2:3);",
      "$setuphold (posedge CLK, posedge D, 0:0:0, 0:0:0, notifier, , , CLK_d, D_d);",
      "$recovery (posedge clk , rst , 3) ;",
      "$recrem(posedge clk, rst, 1, 2);",
      "$recrem(posedge clr, posedge clk, 1, 2, n, ts, tc, dclr[1], dclk[0:1:2]);",
      "$skew(posedge a, negedge b, 0);",
      "$timeskew(posedge a, negedge b, 0);",
      "$timeskew(a, b, 1, , 1);",
      "$timeskew(a, b, 1, , , 1:2:3);",
      "$timeskew(a, b, 1,);",
      "$timeskew(a, b, 1, , , );",
      "$fullskew(posedge a, negedge b, 0, 0);",
      "$fullskew(posedge clk, negedge d, 4, 6, ntfr, 1, 0);",
      "$period(posedge clk, 10, );",
      "$width(posedge clk, 5, 0, ntfr);",
      "$width (negedge CLK &&& COND, 1.0:1.0:1.0, 0, notifier);",
      "$nochange(posedge clk, d, 1:2:3, a + b);",
  };
  for (const char* check : checks) {
    SCOPED_TRACE(check);
    const testing::RuleRun plain = testing::run_rule("system_timing_check", check, testing::kTypes);
    ASSERT_TRUE(plain.parsed);
    std::string spaced;
    for (const std::string& t : tokens_of(check)) spaced += t + " /* between */\n";
    const testing::RuleRun run = testing::run_rule("system_timing_check", spaced, testing::kTypes);
    ASSERT_TRUE(run.parsed) << spaced;
    EXPECT_EQ(run.types.substr(run.types.rfind("consumed ")),
              "consumed " + std::to_string(spaced.size()) + "\n");
    EXPECT_EQ(shape(run), shape(plain)) << spaced;
  }
}

// A cell as cell libraries write it: ANSI ports, and a specify block with specparams (one a pulse control),
// pulse style and cancelled-pulse declarations, an edge-sensitive path with polarity and two delays, an if
// path and an ifnone path with min:typ:max delays, and the timing checks with conditions, notifiers, empty
// arguments, delayed signals and min:typ:max limits.
const std::string kCellSpecify = R"(specify
    specparam tsu = 0.12, th = 0.05, tpd = 0.2:0.3:0.4;
    specparam PATHPULSE$ = (0.01, 0.02);
    pulsestyle_ondetect Q;
    showcancelled Q;
    (posedge CLK => (Q +: D)) = (0.3, 0.35);
    if (!RN) (RN => Q) = (0.1:0.2:0.3, 0.1:0.2:0.3);
    ifnone (CLK, RN *> Q) = (tpd, tpd);
    $setup(D, posedge CLK &&& EN, tsu, notifier);
    $hold(posedge CLK &&& EN, D, th, notifier);
    $setuphold(posedge CLK, posedge D, 0:0:0, 0:0:0, notifier, , , CLK_d, D_d);
    $width(negedge CLK &&& RN, 1.0:1.0:1.0, 0, notifier);
    $period(posedge CLK, 2.0);
    $recrem(posedge RN, posedge CLK, 0.5, 0.5, notifier);
  endspecify)";

const std::string kCell = R"(module dff_cell (input CLK, input D, input RN, input EN, output reg Q);
  reg notifier;
  wire CLK_d, D_d;
  )" + kCellSpecify + R"(
endmodule
)";

TEST_F(Specify, TheSpecifyBlockOfACellUnderTheDefaultAndTheOldestKeywords) {
  for (const char* version : {"1800-2017", "1364-1995"}) {
    SCOPED_TRACE(version);
    push_version(version);
    const testing::RuleRun run = testing::run_rule("specify_block", kCellSpecify, testing::kTypes);
    pop_version();
    ASSERT_TRUE(run.parsed);
    EXPECT_EQ(run.types.substr(run.types.rfind("consumed ")),
              "consumed " + std::to_string(kCellSpecify.size()) + "\n");
  }
}

TEST(SpecifyEndToEnd, ACellModuleParsesUnderTheDefaultAndTheOldestKeywords) {
  ostrel::testing::TempDir dir;
  for (const std::string& text : {kCell, "`begin_keywords \"1364-1995\"\n" + kCell + "`end_keywords\n"}) {
    const auto [out, status] =
        ostrel::testing::run_program(OSTREL_KESTLE, {dir.write("cell.v", text).string()});
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("parse succeeded"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace ostrel::parser
