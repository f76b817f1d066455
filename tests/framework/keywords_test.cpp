// Tests of the reserved-word tables, the keyword version stack and is_keyword.
#include "framework/keywords.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::parser {
namespace {

// Starts every test from an empty stack and puts the thread's stack back afterwards.
class KeywordsTest : public ::testing::Test {
 protected:
  // SetUp and TearDown run once around each TEST_F, not around the cases a test loops over, so a
  // test with several cases has to set or clear the stack itself.
  void SetUp() override {
    // The copy has to be taken before the clear, because version_stack() hands out the live stack
    // and not a snapshot.
    saved_ = version_stack();
    version_stack().clear();
  }
  void TearDown() override { version_stack() = saved_; }

 private:
  std::vector<int> saved_;
};

// Linear scan that serves as the reference answer for is_keyword. An index outside 0 to 7 has an
// empty table, so the answer there is false.
bool in_table(int version, std::string_view word) {
  auto table = keyword_table(version);
  return std::find(table.begin(), table.end(), word) != table.end();
}

TEST_F(KeywordsTest, TablesHaveTheirWordCounts) {
  // Indexed by version: 0 is 1364-1995, 1 is 1364-2001, 2 is 1364-2001-noconfig, 3 is 1364-2005, 4
  // to 6 are 1800-2005, 1800-2009 and 1800-2012, and 7 is what an empty stack selects. The counts
  // tie in with the word lists further down: 102 + 21 = 123 and 221 + 23 = 244.
  const std::size_t expected[kVersionCount] = {102, 123, 113, 124, 221, 244, 248, 248};
  for (int v = 0; v < kVersionCount; ++v) {
    EXPECT_EQ(keyword_table(v).size(), expected[v]) << kVersionTexts[v];
  }
  // The indexes just outside both ends must give an empty table.
  EXPECT_TRUE(keyword_table(-1).empty());
  EXPECT_TRUE(keyword_table(kVersionCount).empty());
}

TEST_F(KeywordsTest, TableWordsAreDistinctLowerCaseWords) {
  for (int v = 0; v < kVersionCount; ++v) {
    std::set<std::string_view> seen;
    for (std::string_view w : keyword_table(v)) {
      EXPECT_TRUE(seen.insert(w).second) << kVersionTexts[v] << " repeats " << w;
      EXPECT_FALSE(w.empty()) << kVersionTexts[v];
      // Digits and underscores are let through because words such as unique0 and s_until_with need
      // them.
      for (char c : w) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            << kVersionTexts[v] << ": " << w;
      }
    }
  }
}

// The tables differ from their neighbours by exactly the words each version added or dropped.
TEST_F(KeywordsTest, TablesDifferByTheirVersionsWords) {
  // A case claims that newer holds every word of older plus the listed ones. Index order is not
  // subset order: version 2 is the smaller set of the pair {2, 1}.
  struct Case {
    int older;
    int newer;
    std::vector<std::string_view> dropped;  // in `newer` but not in `older`
  };
  // clang-format off
  const Case cases[] = {
      {6, 7, {}},
      {5, 6, {"implements", "interconnect", "nettype", "soft"}},
      {1, 3, {"uwire"}},
      {2, 1, {"cell", "config", "design", "endconfig", "incdir", "include", "instance", "liblist", "library",
              "use"}},
      {0, 1, {"automatic", "cell", "config", "design", "endconfig", "endgenerate", "generate", "genvar",
              "incdir", "include", "instance", "liblist", "library", "localparam", "noshowcancelled",
              "pulsestyle_ondetect", "pulsestyle_onevent", "showcancelled", "signed", "unsigned", "use"}},
      {4, 5, {"accept_on", "checker", "endchecker", "eventually", "global", "implies", "let", "nexttime",
              "reject_on", "restrict", "s_always", "s_eventually", "s_nexttime", "s_until", "s_until_with",
              "strong", "sync_accept_on", "sync_reject_on", "unique0", "until", "until_with", "untyped",
              "weak"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // begin and end come from two separate calls, so keyword_table has to refer to the same
    // storage each time.
    std::set<std::string_view> newer(keyword_table(c.newer).begin(), keyword_table(c.newer).end());
    for (std::string_view w : keyword_table(c.older)) {
      // erase returns 1 for a word that was present and 0 for a missing one. What stays in the set
      // after the loop is what newer has beyond older, for {1, 3} the single word uwire.
      EXPECT_EQ(newer.erase(w), 1u) << w << " of " << kVersionTexts[c.older] << " missing from "
                                    << kVersionTexts[c.newer];
    }
    EXPECT_EQ(newer, std::set<std::string_view>(c.dropped.begin(), c.dropped.end()))
        << kVersionTexts[c.older] << " vs " << kVersionTexts[c.newer];
  }
  // 1364-2005 lacks 97 words of 1800-2005, among them every SystemVerilog data type.
  EXPECT_EQ(keyword_table(4).size() - keyword_table(3).size(), 97u);
  for (std::string_view w : {"logic", "bit", "int", "class", "interface", "with", "wait_order"}) {
    EXPECT_TRUE(in_table(4, w) && !in_table(3, w)) << w;
  }
}

// The lookup index must answer exactly as a scan of the table would, for every version.
TEST_F(KeywordsTest, IsKeywordAgreesWithTables) {
  std::vector<std::string> probes;
  for (std::string_view w : keyword_table(7)) {
    probes.emplace_back(w);
    probes.push_back(std::string(w) + "_");
    // Cutting the last letter can give another reserved word, as casex gives case, so the expected
    // answer is looked up in the table and not assumed to be false.
    probes.emplace_back(w.substr(0, w.size() - 1));
    // The same word with one byte changed, at each place: the lookup compares every byte.
    for (size_t i = 0; i < w.size(); ++i) {
      std::string changed(w);
      // A q becomes z so that the byte really changes: sequence at index 2 gives sezuence, while
      // bit at index 0 gives qit.
      changed[i] = changed[i] == 'q' ? 'z' : 'q';
      probes.push_back(changed);
    }
  }
  probes.insert(probes.end(), {"x", "foo", "pulsestyle_ondetectx", "$display", "module\n"});
  for (int v = 0; v < kVersionCount; ++v) {
    // Replacing the whole stack leaves v as its one entry, whatever the previous round left there.
    version_stack() = {v};
    for (const std::string& p : probes) {
      EXPECT_EQ(is_keyword(p), in_table(v, p)) << kVersionTexts[v] << ": \"" << p << "\"";
    }
  }
}

TEST_F(KeywordsTest, ReservedWordsByVersionSequence) {
  struct Case {
    const char* name;
    std::vector<std::string_view> ops;  // a version text to push, or "pop"
    int version;
    std::vector<std::string_view> reserved;
    std::vector<std::string_view> not_reserved;
  };
  const Case cases[] = {
      {"empty stack", {}, 7, {"logic", "uwire", "interconnect", "soft", "module"}, {"", "modules", "Logic"}},
      {"1364-1995", {"1364-1995"}, 0, {"wire", "module"}, {"logic", "generate", "uwire"}},
      {"1364-2005", {"1364-2005"}, 3, {"uwire", "generate"}, {"logic"}},
      {"1364-2001", {"1364-2001"}, 1, {"generate", "config"}, {"uwire", "logic"}},
      {"1364-2001-noconfig",
       {"1364-2001-noconfig"},
       2,
       {"generate", "localparam"},
       {"config", "library", "use", "cell"}},
      {"1800-2012", {"1800-2012"}, 6, {"soft", "interconnect", "nettype", "uwire"}, {"Soft"}},
      {"1800-2009", {"1800-2009"}, 5, {"checker", "logic"}, {"nettype", "soft", "interconnect"}},
      {"1800-2005", {"1800-2005"}, 4, {"logic", "class"}, {"checker", "let", "until"}},
      {"push push pop", {"1800-2005", "1364-1995", "pop"}, 4, {"logic"}, {"checker"}},
      {"pop back to empty", {"1364-1995", "pop"}, 7, {"logic", "checker", "soft"}, {}},
      {"pop on empty", {"pop", "pop"}, 7, {"logic", "soft"}, {}},
      {"pop below pushed", {"1364-1995", "pop", "pop", "1800-2009"}, 5, {"checker"}, {"soft"}},
      {"same version twice", {"1364-1995", "1364-1995", "pop"}, 0, {"wire"}, {"logic"}},
      {"inexact texts push nothing", {"1364-1995", "1800-2017 ", "1364-2001-", "1800", ""}, 0, {}, {"logic"}},
  };
  for (const Case& c : cases) {
    // Without this, versions left open by one case would decide the next one.
    version_stack().clear();
    for (std::string_view op : c.ops) {
      if (op == "pop") {
        pop_version();
      } else {
        // A text that matches no version leaves the stack as it was. In the last case four such
        // texts follow 1364-1995, and the version stays 0.
        push_version(op);
      }
    }
    EXPECT_EQ(current_version(), c.version) << c.name;
    for (std::string_view w : c.reserved) EXPECT_TRUE(is_keyword(w)) << c.name << ": " << w;
    for (std::string_view w : c.not_reserved) EXPECT_FALSE(is_keyword(w)) << c.name << ": \"" << w << "\"";
  }
}

TEST_F(KeywordsTest, PushNeedsAnExactVersionText) {
  for (std::string_view text :
       {"1800-2017 ", " 1800-2017", "1364-2001-", "1800", "", "1800-2017\n", "1800-2O17"}) {
    push_version(text);
    // The stack is not cleared between texts, so one text wrongly accepted also fails the rounds
    // after it.
    EXPECT_TRUE(version_stack().empty()) << '"' << text << '"';
  }
  for (int v = 0; v < kVersionCount; ++v) {
    push_version(kVersionTexts[v]);
    EXPECT_EQ(version_stack(), std::vector<int>{v});
    // Takes the entry off again, so that the next round can expect a stack of exactly one.
    pop_version();
  }
}

TEST_F(KeywordsTest, PopOnEmptyStackKeepsDefault) {
  pop_version();
  EXPECT_TRUE(version_stack().empty());
  EXPECT_EQ(current_version(), 7);
}

TEST_F(KeywordsTest, EmptyTextIsNeverReserved) {
  for (int v = 0; v < kVersionCount; ++v) {
    version_stack() = {v};
    EXPECT_FALSE(is_keyword("")) << kVersionTexts[v];
  }
}

TEST_F(KeywordsTest, UpperCaseLettersAreNotReserved) {
  for (std::string_view word : {"logic", "uwire", "interconnect", "soft", "s_until_with"}) {
    // Shows that the word is reserved as spelt; otherwise the false answers below would prove
    // nothing about letter case.
    ASSERT_TRUE(is_keyword(word));
    for (std::size_t i = 0; i < word.size(); ++i) {
      // The underscores of s_until_with have no upper case: the text would stay unchanged and
      // still be reserved.
      if (!std::islower(static_cast<unsigned char>(word[i]))) continue;
      std::string upper(word);
      upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
      EXPECT_FALSE(is_keyword(upper)) << upper;
    }
    std::string all(word);
    std::transform(all.begin(), all.end(), all.begin(), [](unsigned char ch) { return std::toupper(ch); });
    EXPECT_FALSE(is_keyword(all)) << all;
  }
}

TEST_F(KeywordsTest, VersionStackIsPerThread) {
  push_version("1364-1995");
  // The starting values differ from the expected 7 and true, so a thread body that did not run
  // would fail the test.
  int other_version = -1;
  bool other_logic = false;
  std::thread other([&] {
    other_version = current_version();
    other_logic = is_keyword("logic");
    // Pushes onto the other thread's stack; this thread's must still hold just its own 0 at the
    // end.
    push_version("1800-2005");
  });
  // The join comes before the reads, since the thread writes both locals through references.
  other.join();
  EXPECT_EQ(other_version, 7);
  EXPECT_TRUE(other_logic);
  EXPECT_EQ(version_stack(), std::vector<int>{0});
}

}  // namespace
}  // namespace ostrel::parser
