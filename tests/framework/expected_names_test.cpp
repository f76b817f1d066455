// Tests of the expected lists of failed parses: every rule that can stand in one has a name a user
// reads, and the list's order.
#include "framework/expected_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/parser.hpp"
#include "framework/rule_table.hpp"
#include "framework/top.hpp"

namespace ostrel::parser {
namespace {

TEST(ExpectedNames, EveryNamedKeyIsTheMemoKeyOfARule) {
  std::set<std::string_view> keys;
  for (const RuleEntry& e : rule_table()) keys.insert(e.key);
  std::set<std::string_view> named;
  for (const auto& [key, name] : expected_name_table()) {
    EXPECT_TRUE(keys.count(key)) << "no rule has the memo key " << key;
    EXPECT_TRUE(named.insert(key).second) << key << " is named twice";
    EXPECT_EQ(name.find('_'), std::string_view::npos) << key << " reads as " << name;
  }
}

// The keys of the rules without a name that stand in the tried set of rule `e` failing on text.
std::vector<std::string> unnamed_in_set(const RuleEntry& e, std::string_view text) {
  parser_state().memo.clear();
  reset_furthest_refusal();
  const Span s = Span::of(text);
  if (e.parse(s).ok()) return {};
  std::optional<FurthestRefusal> f = furthest_refusal([&] {
    parser_state().memo.clear();
    (void)e.parse(s);
  });
  parser_state().memo.clear();
  return f ? f->unnamed : std::vector<std::string>{};
}

// A rule stands in the set by its key where its body, run where its first byte refuses the text, tries
// no token there: every rule, on every byte that can begin a token, unfolds every rule below it that
// can be refused there.
TEST(ExpectedNames, EveryRuleThatCanStandInAnExpectedListHasAName) {
  std::vector<std::string> texts = {""};
  for (char c = '!'; c <= '~'; ++c) texts.emplace_back(1, c);
  std::set<std::string> seen;
  for (const RuleEntry& e : rule_table()) {
    if (e.key.empty()) continue;
    for (const std::string& text : texts) {
      for (const std::string& key : unnamed_in_set(e, text)) {
        if (seen.insert(key).second) {
          ADD_FAILURE() << key << " stands in an expected list without a name (rule " << e.name << " on \""
                        << text << "\")";
        }
      }
    }
  }
}

struct Noted {
  TriedItem::Kind kind;
  const char* text;  // the symbol or keyword, the token's name, or the rule's memo key
};

TEST(ExpectedNames, TheOrderOfAnExpectedList) {
  using K = TriedItem::Kind;
  struct Row {
    const char* name;
    std::vector<Noted> noted;
    std::vector<std::string> expected;
    std::vector<std::string> unnamed;
  };
  const std::vector<Row> rows = {
      {"a semicolon first, then what closes, the descriptions, a comma, symbols and keywords",
       {{K::Keyword, "inside"},
        {K::Symbol, "["},
        {K::Rule, "binary_operator"},
        {K::Symbol, ","},
        {K::Keyword, "end"},
        {K::Symbol, ")"},
        {K::Symbol, ";"},
        {K::Token, "an identifier"}},
       {"\";\"", "\")\"", "end", "an identifier", "an operator", "\",\"", "\"[\"", "inside"},
       {}},
      {"each group in byte order",
       {{K::Keyword, "with"}, {K::Keyword, "matches"}, {K::Symbol, "?"}, {K::Symbol, "&&&"}},
       {"\"&&&\"", "\"?\"", "matches", "with"},
       {}},
      {"the end keywords close, the directives named like them do not",
       {{K::Keyword, "endcelldefine"}, {K::Keyword, "join_any"}, {K::Keyword, "endmodule"}},
       {"endmodule", "join_any", "endcelldefine"},
       {}},
      {"two rules of one name give one item, and an identifier rule reads as the token",
       {{K::Rule, "expression"},
        {K::Rule, "primary"},
        {K::Rule, "net_identifier"},
        {K::Token, "an identifier"}},
       {"an expression", "an identifier"},
       {}},
      {"a number's base reads as nothing",
       {{K::Rule, "hex_base"}, {K::Rule, "unsigned_number"}},
       {"a number"},
       {}},
      {"a rule without a name is no item",
       {{K::Symbol, "("}, {K::Rule, "a_rule_without_a_name"}},
       {"\"(\""},
       {"a_rule_without_a_name"}},
  };
  for (const Row& row : rows) {
    FurthestFailure f;
    f.collect_at(3);
    for (const Noted& n : row.noted) {
      const std::string_view t = n.text;
      switch (n.kind) {
        case K::Symbol:
          f.note(3, TriedItem::symbol(t));
          break;
        case K::Keyword:
          f.note(3, TriedItem::keyword(t));
          break;
        case K::Token:
          f.note(3, TriedItem::token(t));
          break;
        case K::Rule:
          f.note(3, TriedItem::rule(intern_rule(t)));
          break;
      }
    }
    f.stop();
    std::vector<std::string> unnamed;
    EXPECT_EQ(expected_items(f, &unnamed), row.expected) << row.name;
    EXPECT_EQ(unnamed, row.unnamed) << row.name;
  }
}

// What whole texts report: a rule with a name stands for the many tokens it tried, whether its first
// byte refused the text or it ran and failed there; what closes stays beside it.
TEST(ExpectedNames, WhatAFailedTextExpects) {
  const struct {
    const char* text;
    std::vector<std::string> expected;
  } rows[] = {
      {"module m; assign a = ; endmodule", {"an expression"}},
      {"module m; assign a = endmodule; endmodule", {"an expression"}},
      {"module m; generate endmodule", {"endgenerate", "a module item"}},
      {"module m; wire 1x; endmodule",
       {"a data type", "an identifier", "\"#\"", "\"(\"", "\"[\"", "scalared", "signed", "unsigned",
        "vectored"}},
      {"module m; always @(posedge c) a <= b endmodule",
       {"\";\"", "an operator", "\"&&&\"", "\"'{\"", "\"(*\"", "\"++\"", "\"--\"", "\".\"", "\"::\"", "\"?\"",
        "\"[\"", "inside", "matches", "with"}},
  };
  for (const auto& row : rows) {
    parser_state().memo.clear();
    const Span s = Span::of(row.text);
    ASSERT_FALSE(ostrel(s).ok()) << row.text;
    std::optional<FurthestRefusal> f = furthest_refusal([&] { (void)ostrel(s); });
    ASSERT_TRUE(f) << row.text;
    EXPECT_EQ(f->expected, row.expected) << row.text;
    EXPECT_TRUE(f->unnamed.empty()) << row.text;
  }
  parser_state().memo.clear();
}

}  // namespace
}  // namespace ostrel::parser
