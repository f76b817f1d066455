// Tests of the directive grammar that need several rule calls or look at per-thread state: the
// directive depth, keyword-version pushes and pops, and memo hits that must not act twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/parser.hpp"
#include "framework/top.hpp"
#include "tools/rule_fixture.hpp"

namespace ostrel::parser {
namespace {

class Directives : public ostrel::testing::RuleTest {
 protected:
  // Whether `identifier` takes the whole word under the version now in force.
  static bool accepts_identifier(const std::string& word) {
    parser_state().memo.clear();
    auto r = identifier(Span::of(word));
    return r.ok() && r.rest().empty();
  }
};

TEST_F(Directives, DepthIsBackAtZeroAfterSuccessAndFailure) {
  const std::vector<std::string> texts = {
      "`resetall\n",                              // a directive
      "`ifdef A\n`ifdef B\nx\n`endif\n`endif\n",  // nested: the depth rises to two inside
      "`9",                                       // no form accepts a backtick and a digit
      "`else",                                    // a reserved word: not even a macro use
      "`ifdef A\nx\n",                            // a conditional without endif, read as a macro use
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    parser_state().memo.clear();
    ASSERT_EQ(parser_state().in_directive, 0u);
    (void)compiler_directive(Span::of(text));
    EXPECT_EQ(parser_state().in_directive, 0u);
    (void)pp_parser(Span::of(text));
    EXPECT_EQ(parser_state().in_directive, 0u);
  }
}

TEST_F(Directives, FailedDirectiveIsRememberedWithTheCallersFlag) {
  // Stored under the flag of the caller's depth (zero), a second call at the same place is a memo hit
  // that fails as the first did.
  const std::string text = "`9";
  auto first = compiler_directive(Span::of(text));
  ASSERT_FALSE(first.ok());
  const uint32_t stored = parser_state().memo.size();
  auto second = compiler_directive(Span::of(text));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(parser_state().memo.size(), stored);
  EXPECT_EQ(second.failure().report.size(), first.failure().report.size());
  EXPECT_EQ(second.failure().report[0].kind, first.failure().report[0].kind);
  EXPECT_EQ(second.failure().report[0].span.offset, first.failure().report[0].span.offset);
  EXPECT_EQ(parser_state().in_directive, 0u);
}

TEST_F(Directives, KeywordsDirectivePushesAndEndKeywordsPops) {
  ASSERT_FALSE(accepts_identifier("logic"));
  const std::string begin = "`begin_keywords \"1364-1995\"\n";
  parser_state().memo.clear();
  auto pushed = keywords_directive(Span::of(begin));
  ASSERT_TRUE(pushed.ok());
  EXPECT_TRUE(pushed.rest().empty());
  EXPECT_TRUE(accepts_identifier("logic"));
  EXPECT_FALSE(accepts_identifier("module"));

  parser_state().memo.clear();
  auto popped = endkeywords_directive(Span::of(std::string("`end_keywords")));
  ASSERT_TRUE(popped.ok());
  EXPECT_FALSE(accepts_identifier("logic"));

  // With nothing left to pop the directive still parses and the default version stays.
  parser_state().memo.clear();
  ASSERT_TRUE(version_stack().empty());
  EXPECT_TRUE(endkeywords_directive(Span::of(std::string("`end_keywords"))).ok());
  EXPECT_TRUE(version_stack().empty());
}

TEST_F(Directives, EachVersionTextPushesItsOwnWords) {
  struct Row {
    const char* version;
    const char* accepted;  // a word that version does not reserve
    const char* refused;   // one that it does
  };
  const Row rows[] = {
      {"1364-1995", "generate", "module"},
      {"1364-2001", "uwire", "generate"},
      {"1364-2001-noconfig", "config", "localparam"},
      {"1364-2005", "logic", "uwire"},
      {"1800-2005", "checker", "logic"},
      {"1800-2009", "nettype", "checker"},
      {"1800-2012", "Logic", "nettype"},
      {"1800-2017", "Module", "interconnect"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    const std::vector<int> before = version_stack();
    parser_state().memo.clear();
    ASSERT_TRUE(keywords_directive(Span::of("`begin_keywords \"" + std::string(row.version) + "\"")).ok());
    EXPECT_TRUE(accepts_identifier(row.accepted));
    EXPECT_FALSE(accepts_identifier(row.refused));
    version_stack() = before;
  }
}

TEST_F(Directives, MalformedKeywordsDirectivePushesNothing) {
  const std::vector<std::string> texts = {
      "`begin_keywords \"1364-1995",     // no closing quote
      "`begin_keywords \"1364-1995x\"",  // the version runs on into a letter
      "`begin_keywords \"1800\"",        // no such version
      "`begin_keywordsx \"1364-1995\"",  // another word
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    parser_state().memo.clear();
    EXPECT_FALSE(keywords_directive(Span::of(text)).ok());
    EXPECT_TRUE(version_stack().empty());
  }
}

TEST_F(Directives, MemoHitOfAKeywordsDirectivePushesNothing) {
  const std::string text = "`begin_keywords \"1364-2005\"";
  ASSERT_TRUE(keywords_directive(Span::of(text)).ok());
  ASSERT_TRUE(keywords_directive(Span::of(text)).ok());
  EXPECT_EQ(version_stack().size(), 1u);

  const std::string end = "`end_keywords";
  ASSERT_TRUE(endkeywords_directive(Span::of(end)).ok());
  ASSERT_TRUE(endkeywords_directive(Span::of(end)).ok());
  EXPECT_TRUE(version_stack().empty());
}

TEST_F(Directives, VersionsNestAndActWhereTheyAreParsed) {
  // The outer version is in force after the inner one ends; "logic" is a macro name only inside
  // the 1364-1995 region, which the directive grammar's own parse shows.
  const std::string text =
      "`begin_keywords \"1800-2005\"\n"
      "`begin_keywords \"1364-1995\"\n"
      "`define logic 1\n"
      "`end_keywords\n"
      "`define checker 2\n";
  auto r = pp_parser(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.rest().empty());
  const auto& items = r.node().descriptions;
  ASSERT_EQ(items.size(), 7u);  // each definition is followed by the line feed it leaves as plain text
  auto directive = [&](size_t i) { return items[i].get_if<SourceDescription::CompilerDirective>(); };
  ASSERT_TRUE(directive(2));
  EXPECT_TRUE(directive(2)->get_if<CompilerDirective::TextMacroDefinition>());
  ASSERT_TRUE(directive(5));
  EXPECT_TRUE(directive(5)->get_if<CompilerDirective::TextMacroDefinition>());
  EXPECT_EQ(version_stack(), std::vector<int>{4});
  EXPECT_FALSE(accepts_identifier("logic"));
  EXPECT_TRUE(accepts_identifier("checker"));
}

TEST_F(Directives, KeywordsDirectiveInAnUntakenGroupStillActs) {
  // Every group is parsed, whichever the engine later keeps.
  const std::string text = "`ifdef NEVER\n`begin_keywords \"1364-1995\"\n`endif\n";
  auto r = pp_parser(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.rest().empty());
  EXPECT_EQ(version_stack(), std::vector<int>{0});
}

}  // namespace
}  // namespace ostrel::parser
