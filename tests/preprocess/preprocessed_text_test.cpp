// Tests of Range ordering and of PreprocessedText: push, merge and mapping offsets back to sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <ostrel/preprocessed_text.hpp>
#include <ostrel/range.hpp>

namespace ostrel {
namespace {

// (path, offset) of an origin, or nothing; easy to compare and to print.
std::optional<std::pair<std::string, uint64_t>> at(const PreprocessedText& t, uint64_t offset) {
  // The path becomes a plain string so that pairs compare and print through the standard types,
  // and a missing origin passes through as nullopt, which lets one helper serve both kinds of
  // expectation.
  const std::optional<Origin> o = t.origin(offset);
  if (!o) return std::nullopt;
  return std::pair{o->path.string(), o->offset};
}

using Where = std::optional<std::pair<std::string, uint64_t>>;
Where in(std::string path, uint64_t offset) { return std::pair{std::move(path), offset}; }

TEST(RangeDeathTest, BeginAboveEndStops) {
  // The statement runs in a child process, so its abort does not end the test program; the text is
  // a regular expression looked for in what the child writes to standard error.
  EXPECT_DEATH((void)Range(5, 4), "assertion failed: begin <= end");
}

TEST(Range, EmptyRangeIsAllowed) {
  const Range r(3, 3);
  EXPECT_EQ(r.begin(), 3u);
  EXPECT_EQ(r.end(), 3u);
  EXPECT_TRUE(Range::cmp(r, r) == 0);
}

// Equality here is not transitive: [0, 5) equals [3, 8) and [3, 8) equals [5, 8), yet [0, 5) is
// less than [5, 8). The ordering therefore suits searching among disjoint ranges, not sorting
// arbitrary ones.
TEST(Range, OrderingTreatsOverlapAndSameBeginAsEqual) {
  struct Case {
    Range a, b;
    std::weak_ordering expected;
  };
  const auto eq = std::weak_ordering::equivalent;
  const auto lt = std::weak_ordering::less;
  const auto gt = std::weak_ordering::greater;
  // A range is less when it ends at or before the other's begin, except that equal begins win
  // first: [5, 5) ends where [5, 9) begins and still counts as equal. [6, 6) against [5, 9) is
  // equal because neither lies wholly before the other, while [9, 9) starts at the other's end and
  // is greater.
  const std::vector<Case> cases = {
      {{0, 5}, {3, 8}, eq},   // overlap
      {{0, 5}, {5, 8}, lt},   // touching is not overlapping
      {{5, 5}, {5, 9}, eq},   // same begin
      {{6, 6}, {5, 9}, eq},   // an empty range inside another
      {{9, 9}, {5, 9}, gt},   // an empty range at the other's end
      {{0, 10}, {2, 3}, eq},  // containment
      {{0, 1}, {1, 2}, lt},  {{7, 8}, {0, 7}, gt},
      {{4, 4}, {4, 4}, eq},  {{0, UINT64_MAX}, {UINT64_MAX - 1, UINT64_MAX}, eq},
  };
  for (const Case& c : cases) {
    const std::string name = "[" + std::to_string(c.a.begin()) + ", " + std::to_string(c.a.end()) + ") vs [" +
                             std::to_string(c.b.begin()) + ", " + std::to_string(c.b.end()) + ")";
    EXPECT_TRUE(Range::cmp(c.a, c.b) == c.expected) << name;
    EXPECT_TRUE((c.a <=> c.b) == c.expected) << name;
    // Operator == must follow the same overlap rule as cmp, so two ranges with different bounds
    // can compare equal.
    EXPECT_EQ(c.a == c.b, c.expected == eq) << name;
    // The reverse comparison gives the reverse answer.
    const auto reverse = c.expected == lt ? gt : c.expected == gt ? lt : eq;
    EXPECT_TRUE(Range::cmp(c.b, c.a) == reverse) << name;
  }
}

TEST(Range, ProbeMatchesOnlyTheDisjointRangeHoldingIt) {
  // The pieces adjoin without gaps and include one-byte ones, so each p below 10 has exactly one
  // holder. For p = 3 the probe [3, 4) only touches [0, 3) and [4, 9) and equals [3, 4) alone.
  const std::vector<Range> pieces = {{0, 3}, {3, 4}, {4, 9}, {9, 10}};
  for (uint64_t p = 0; p < 11; ++p) {
    int matches = 0;
    for (const Range& r : pieces) {
      const bool holds = r.begin() <= p && p < r.end();
      EXPECT_EQ(Range(p, p + 1) == r, holds) << p;
      matches += holds;
    }
    // The loop runs one step past the last piece: p = 10 is the end of [9, 10), which is
    // exclusive, so nothing may match.
    EXPECT_EQ(matches, p < 10 ? 1 : 0);
  }
}

TEST(PreprocessedText, EmptyTextHasNoOrigins) {
  const PreprocessedText t;
  EXPECT_EQ(t.text(), "");
  EXPECT_TRUE(t.origins().empty());
  EXPECT_EQ(at(t, 0), std::nullopt);
  // For the largest offset a one-byte probe [p, p + 1) cannot be formed, since p + 1 wraps to 0
  // and begin would exceed end; the lookup still has to answer with nothing.
  EXPECT_EQ(at(t, UINT64_MAX), std::nullopt);
}

TEST(PreprocessedText, OriginAtPieceBoundariesAndPastTheEnd) {
  PreprocessedText t;
  // The range passed to push is the place in the source; the place in the text comes from the
  // text's length so far. "abc" takes [0, 3) and "de" takes [3, 5), so offset 4 maps to 0 + (4 -
  // 3) = 1 in "q".
  t.push("abc", "p", Range(10, 13));
  t.push("de", "q", Range(0, 2));
  EXPECT_EQ(t.text(), "abcde");
  const std::vector<std::pair<uint64_t, Where>> cases = {
      {0, in("p", 10)},
      {1, in("p", 11)},
      {2, in("p", 12)},  // first piece, its last byte
      {3, in("q", 0)},
      {4, in("q", 1)},    // second piece, the text's last byte
      {5, std::nullopt},  // the text's length
      {6, std::nullopt},
      {UINT64_MAX - 1, std::nullopt},
      {UINT64_MAX, std::nullopt},
  };
  for (const auto& [offset, expected] : cases) EXPECT_EQ(at(t, offset), expected) << offset;
}

TEST(PreprocessedText, EmptyPushAddsNothing) {
  PreprocessedText t;
  t.push("ab", "p", Range(0, 2));
  // An entry for this push would have the key [2, 2), which has the same begin as the next piece's
  // [2, 5) and so equals it under the Range ordering. Recording nothing, even with a source range
  // that is not empty, keeps the keys distinct for the lookup.
  t.push("", "expansion", Range(5, 9));
  EXPECT_EQ(t.text(), "ab");
  ASSERT_EQ(t.origins().size(), 1u);
  t.push("xyz", "r", Range(20, 23));
  EXPECT_EQ(at(t, 1), in("p", 1));
  EXPECT_EQ(at(t, 2), in("r", 20));
  EXPECT_EQ(at(t, 4), in("r", 22));
  EXPECT_EQ(at(t, 5), std::nullopt);
}

TEST(PreprocessedText, PieceLongerThanItsSourceMapsPastTheSourceRange) {
  // A macro expansion: six bytes of text recorded against a two-byte body.
  PreprocessedText t;
  t.push("x ", "main.sv", Range(0, 2));
  // The key is [2, 8), from the length of the text and not of the source range. Offset 7 gives 4 +
  // (7 - 2) = 9, beyond the source end of 6: the result is not clamped.
  t.push("abcdef", "defs.svh", Range(4, 6));
  EXPECT_EQ(at(t, 2), in("defs.svh", 4));
  EXPECT_EQ(at(t, 7), in("defs.svh", 9));
}

TEST(PreprocessedText, EntriesRecordTheirKeysAndSources) {
  PreprocessedText t;
  // One push gets a named path and the other a temporary, so both ways of passing a path are
  // covered.
  std::filesystem::path p = "p";
  t.push("abc", p, Range(10, 13));
  t.push("de", std::filesystem::path("q"), Range(0, 2));
  ASSERT_EQ(t.origins().size(), 2u);
  const OriginEntry& e = t.origins()[1];
  // Bounds are checked one at a time because == on Range accepts any overlap: [3, 5) would also
  // pass as equal to [4, 9).
  EXPECT_EQ(e.range.begin(), 3u);
  EXPECT_EQ(e.range.end(), 5u);
  EXPECT_EQ(e.source_path.string(), "q");
  EXPECT_EQ(e.source_range.begin(), 0u);
  EXPECT_EQ(e.source_range.end(), 2u);
}

TEST(PreprocessedText, MergeShiftsTheOtherTextsOrigins) {
  PreprocessedText t;
  t.push("0123456789", "main.sv", Range(0, 10));
  PreprocessedText other;
  other.push("xy", "r", Range(7, 9));
  // Merging moves only the keys: the other text's [0, 2) becomes [10, 12) by the ten bytes already
  // present, while its source range stays [7, 9). Offset 11 thus gives 7 + (11 - 10) = 8.
  t.merge(std::move(other));
  EXPECT_EQ(t.text(), "0123456789xy");
  ASSERT_EQ(t.origins().size(), 2u);
  const OriginEntry& e = t.origins()[1];
  EXPECT_EQ(e.range.begin(), 10u);
  EXPECT_EQ(e.range.end(), 12u);
  EXPECT_EQ(e.source_path.string(), "r");
  EXPECT_EQ(e.source_range.begin(), 7u);
  EXPECT_EQ(e.source_range.end(), 9u);
  EXPECT_EQ(at(t, 9), in("main.sv", 9));
  EXPECT_EQ(at(t, 10), in("r", 7));
  EXPECT_EQ(at(t, 11), in("r", 8));
  EXPECT_EQ(at(t, 12), std::nullopt);
}

TEST(PreprocessedText, MergeOfAndIntoAnEmptyText) {
  PreprocessedText t;
  t.push("ab", "p", Range(0, 2));
  t.merge(PreprocessedText());
  EXPECT_EQ(t.text(), "ab");
  EXPECT_EQ(t.origins().size(), 1u);

  PreprocessedText empty;
  // Merging into an empty text shifts by zero, so the entries keep their keys. From here on t is
  // moved from and is not read again.
  empty.merge(std::move(t));
  EXPECT_EQ(empty.text(), "ab");
  EXPECT_EQ(at(empty, 1), in("p", 1));
  EXPECT_EQ(at(empty, 2), std::nullopt);
}

TEST(PreprocessedText, MergedIncludeNamesTheIncludedFile) {
  // main.sv: "module m;\n`include \"inc.svh\"\nendmodule\n", inc.svh: "wire a;\n`define X\nwire b;\n".
  PreprocessedText inc;
  inc.push("wire a;\n", "inc.svh", Range(0, 8));
  // The source ranges jump from 8 to 17 while the text runs on without a gap, so each piece needs
  // its own entry. In the merged text this one starts at 18, and offset 25 gives 17 + 7 = 24.
  inc.push("wire b;\n", "inc.svh", Range(17, 25));
  PreprocessedText main;
  main.push("module m;\n", "main.sv", Range(0, 10));
  main.merge(std::move(inc));
  // The include line fills bytes 10 to 28 of main.sv, 19 with its line feed, so the file resumes
  // at 29. In the merged text that is offset 26, after 10 + 8 + 8 bytes.
  main.push("endmodule\n", "main.sv", Range(29, 39));

  EXPECT_EQ(main.text(), "module m;\nwire a;\nwire b;\nendmodule\n");
  const std::vector<std::pair<uint64_t, Where>> cases = {
      {9, in("main.sv", 9)},   {10, in("inc.svh", 0)},  {17, in("inc.svh", 7)},  {18, in("inc.svh", 17)},
      {25, in("inc.svh", 24)}, {26, in("main.sv", 29)}, {35, in("main.sv", 38)}, {36, std::nullopt},
  };
  for (const auto& [offset, expected] : cases) EXPECT_EQ(at(main, offset), expected) << offset;
}

TEST(PreprocessedText, OriginOverManyPiecesMatchesALinearSearch) {
  // Pieces of lengths 1 to 7 in turn, alternating between two files, some merged in as included texts.
  PreprocessedText t;
  std::vector<std::pair<uint64_t, Where>> expected;  // (offset, origin) of every byte
  uint64_t source = 0;
  // The cycles of 7 lengths, 2 paths and 5 steps between merges share no factor, so 300 pieces go
  // through every combination, which repeats after 70.
  for (int i = 0; i < 300; ++i) {
    const uint64_t len = 1 + i % 7;
    const std::string path = i % 2 ? "b.sv" : "a.sv";
    // The start has to be read before the piece is added, because adding it changes the length.
    const uint64_t start = t.text().size();
    if (i % 5 == 0) {
      PreprocessedText included;
      included.push(std::string(len, 'i'), path, Range(source, source + len));
      t.merge(std::move(included));
    } else {
      t.push(std::string(len, 'x'), path, Range(source, source + len));
    }
    for (uint64_t k = 0; k < len; ++k) expected.push_back({start + k, in(path, source + k)});
    // Three source bytes are skipped after each piece, so source and text offsets drift apart from
    // the second piece on (text 1, source 4); returning the text offset by mistake would show.
    source += len + 3;
  }
  ASSERT_EQ(expected.size(), t.text().size());
  // ASSERT stops at the first wrong byte instead of reporting every byte after it.
  for (const auto& [offset, where] : expected) ASSERT_EQ(at(t, offset), where) << offset;
  EXPECT_EQ(at(t, t.text().size()), std::nullopt);
}

// The entries as (begin, end, path, source begin) rows.
std::vector<std::string> rows(const PreprocessedText& t) {
  std::vector<std::string> out;
  for (const OriginEntry& e : t.origins()) {
    out.push_back(std::to_string(e.range.begin()) + "-" + std::to_string(e.range.end()) + " " +
                  e.source_path.string() + "@" + std::to_string(e.source_range.begin()));
  }
  return out;
}

TEST(PreprocessedText, EntriesFollowEveryChangeCopyAndMove) {
  // The entries are made when asked for: asking before a push, a merge, a copy or a move must not
  // leave stale ones behind. The merged text shares one path with the main one and brings another.
  PreprocessedText t;
  t.push("ab", "a.sv", Range(0, 2));
  EXPECT_EQ(rows(t), (std::vector<std::string>{"0-2 a.sv@0"}));
  t.push("c", "b.sv", Range(5, 6));
  t.push("d", "a.sv", Range(2, 3));
  EXPECT_EQ(rows(t), (std::vector<std::string>{"0-2 a.sv@0", "2-3 b.sv@5", "3-4 a.sv@2"}));
  PreprocessedText other;
  other.push("ef", "b.sv", Range(7, 9));
  other.push("g", "c.sv", Range(0, 1));
  (void)other.origins();
  // The other text's keys [0, 2) and [2, 3) move by the four bytes of t to 4-6 and 6-7, although
  // its entries had already been asked for with the old keys.
  t.merge(std::move(other));
  const std::vector<std::string> merged = {"0-2 a.sv@0", "2-3 b.sv@5", "3-4 a.sv@2", "4-6 b.sv@7",
                                           "6-7 c.sv@0"};
  EXPECT_EQ(rows(t), merged);
  EXPECT_EQ(at(t, 6), in("c.sv", 0));

  PreprocessedText copy = t;
  // The push goes to the copy alone; t must still list its five entries, even though they were
  // built before the copy was taken.
  copy.push("h", "d.sv", Range(0, 1));
  EXPECT_EQ(rows(t), merged);
  EXPECT_EQ(rows(copy).back(), "7-8 d.sv@0");
  PreprocessedText assigned;
  assigned.push("z", "z.sv", Range(0, 1));
  (void)assigned.origins();
  // The target has built entries of its own for "z", which the assignment must replace and not
  // keep or extend.
  assigned = t;
  EXPECT_EQ(rows(assigned), merged);
  PreprocessedText moved = std::move(copy);
  EXPECT_EQ(rows(moved).size(), 6u);
  assigned = std::move(moved);
  EXPECT_EQ(rows(assigned).back(), "7-8 d.sv@0");
  EXPECT_EQ(at(assigned, 7), in("d.sv", 0));
}

TEST(PreprocessedText, EntriesAskedForFromSeveralThreadsAreOneVector) {
  PreprocessedText t;
  for (int i = 0; i < 1000; ++i) t.push("x", i % 3 ? "a.sv" : "b.sv", Range(i, i + 1));
  std::vector<const std::vector<OriginEntry>*> seen(4);
  std::vector<std::thread> threads;
  // No entries are asked for before the threads start, so the first build itself is contended.
  // Each thread writes its own element of a vector that is already full size, and k is captured by
  // value because the loop goes on changing it.
  for (size_t k = 0; k < seen.size(); ++k) threads.emplace_back([&, k] { seen[k] = &t.origins(); });
  for (std::thread& th : threads) th.join();
  // Pointers are compared, not contents: every caller must get the same vector, not an equal one
  // of its own. The joins above make the stored pointers visible here.
  for (const auto* v : seen) EXPECT_EQ(v, seen[0]);
  ASSERT_EQ(seen[0]->size(), 1000u);
  EXPECT_EQ((*seen[0])[999].source_path.string(), "b.sv");
}

// A reading comes back from its copied and dropped pieces in source order, whatever the text order;
// a byte left out or held twice gives nothing. A merged text keeps its readings.
TEST(PreprocessedText, RebuildsEachReadingFromItsPieces) {
  const std::string content = "`define A 1\nwire w;\n// end";
  // The views point into content, which outlives their use in this test.
  const auto piece = [&](uint64_t b, uint64_t e) { return std::string_view(content).substr(b, e - b); };
  PreprocessedText t;
  const uint32_t main = t.add_source("main.sv", content.size());
  t.drop(main, Range(0, 11), piece(0, 11));
  t.push_copy("\n", main, Range(11, 12));
  t.push_copy("wire w;\n", main, Range(12, 20));
  t.push("expanded", "main.sv", Range(12, 14));  // made by the preprocessor: no part of the file
  t.drop(main, Range(20, 26), piece(20, 26));
  ASSERT_EQ(t.source_count(), 1u);
  EXPECT_EQ(t.rebuild(main), content);
  // Dropped bytes add nothing to the text, so its first byte is the line feed at source byte 11.
  // The copies fill 0 to 8 and the expansion starts at 9.
  EXPECT_EQ(t.copied_from(0), (std::pair<uint32_t, uint64_t>{main, 11}));
  EXPECT_FALSE(t.copied_from(9));  // the expansion
  const std::vector<DroppedEntry> dropped = t.dropped();
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[1].source_path, "main.sv");
  // A dropped piece records the text length at the moment of the drop: 1 + 8 + 8 = 17, with the
  // expansion counted.
  EXPECT_EQ(dropped[1].offset, 17u);
  EXPECT_EQ(dropped[1].text, "// end");

  PreprocessedText gap;
  const uint32_t g = gap.add_source("g.sv", content.size());
  gap.push_copy("\n", g, Range(11, 12));  // [0, 11) is nowhere
  gap.drop(g, Range(12, 26), piece(12, 26));
  EXPECT_FALSE(gap.rebuild(g));
  PreprocessedText twice;
  const uint32_t d = twice.add_source("d.sv", content.size());
  twice.drop(d, Range(0, 12), piece(0, 12));
  // Byte 11 is in the dropped [0, 12) as well as in this copy, so the reading would hold it twice.
  twice.push_copy("\n", d, Range(11, 12));
  twice.drop(d, Range(12, 26), piece(12, 26));
  EXPECT_FALSE(twice.rebuild(d));

  PreprocessedText front;
  front.drop(front.add_source("inc.svh", 1), Range(0, 1), "x");
  front.push("y", "inc.svh", Range(0, 1));
  // The merged text's source index 0 becomes 1, behind the one front already has, and its dropped
  // offsets move by the one byte "y": 17 becomes 18. That "y" was pushed under the path inc.svh
  // but is no part of that reading, which rebuilds as "x" alone.
  front.merge(t);
  ASSERT_EQ(front.source_count(), 2u);
  EXPECT_EQ(front.rebuild(0), "x");
  EXPECT_EQ(front.rebuild(1), content);
  EXPECT_EQ(front.dropped()[2].offset, 18u);
  EXPECT_EQ(front.dropped()[2].text, "// end");
}

}  // namespace
}  // namespace ostrel
