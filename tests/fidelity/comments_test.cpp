// Where kept comments land in the tree: after which token, in whose white space; and the trees with
// comments kept hold the same tokens as without.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <ostrel/ostrel.hpp>

#include "tools/temp_dir.hpp"
#include "tree_sources.hpp"

namespace ostrel {
namespace {

// Each comment of the tree with the text of the token whose white space holds it ("" for the white
// space before the first token, that of the SourceText).
std::vector<std::pair<std::string, std::string>> comments(const SyntaxTree& tree) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string last;
  RefNodes todo{tree.root().ref()};
  RefNodes children;
  while (!todo.empty()) {
    const RefNode n = todo.back();
    todo.pop_back();
    children.clear();
    n.push_children(children);
    if (n.kind() == NodeKind::WhiteSpace) {
      if (const Comment* c = children.empty() ? nullptr : children[0].get_if<Comment>()) {
        out.emplace_back(std::string(tree.str(c->loc)), last);
      }
      continue;
    }
    if (const Locate* l = n.get_if<Locate>()) last = tree.str(*l);
    todo.insert(todo.end(), children.rbegin(), children.rend());
  }
  return out;
}

std::vector<std::string> token_texts(const SyntaxTree& tree) {
  std::vector<std::string> out;
  for (const Locate& l : tokens(tree)) out.emplace_back(tree.str(l));
  return out;
}

struct Case {
  const char* name;
  const char* text;
  std::vector<std::pair<std::string, std::string>> expected;  // (comment, the token before)
};

TEST(KeptComments, PlacesInTheTree) {
  const testing::TempDir dir;
  dir.write("inc.svh", "// first in the include\nwire i; /* after i */\n");
  dir.write("end.svh", "wire e; /* e */ // no line feed");
  const std::vector<Case> cases = {
      {"before the first token", "// head\nmodule m;\nendmodule\n", {{"// head", ""}}},
      {"between two tokens", "module /* a */ m;\nendmodule\n", {{"/* a */", "module"}}},
      {"at the end of a line", "module m; // after\nendmodule\n", {{"// after", ";"}}},
      {"at the end of the file", "module m;\nendmodule // tail", {{"// tail", "endmodule"}}},
      {"several in one white space",
       "module m; /* one */ // two\n/* three */ endmodule\n",
       {{"/* one */", ";"}, {"// two", ";"}, {"/* three */", ";"}}},
      {"after a directive's last token: kept",
       "`define X\nmodule m;\n`ifdef X // on the ifdef line\nwire a;\n`endif /* after endif */\nendmodule\n",
       {{"// on the ifdef line", ";"}, {"/* after endif */", ";"}}},
      {"inside a directive: left with it", "module m;\n`ifdef /* inside */ NOPE\n`endif\nendmodule\n", {}},
      {"in a macro body: never expanded", "`define B wire b; // in the body\nmodule m;\n`B\nendmodule\n", {}},
      {"in a macro argument: left with the use",
       "`define ID(x) x\nmodule m;\nwire w = `ID(1 /* in the argument */);\nendmodule\n",
       {}},
      {"after a macro use: after the expansion's last token",
       "`define W 1\nmodule m;\nwire w = `W /* after the use */;\nendmodule\n",
       {{"/* after the use */", "1"}}},
      {"in a group not taken: left with it", "`ifdef NOPE\n// hidden\n`endif\nmodule m; endmodule\n", {}},
      {"in an included file",
       "module m;\n`include \"inc.svh\"\nendmodule\n",
       {{"// first in the include", ";"}, {"/* after i */", ";"}}},
      {"a line comment ending an included file without a line feed: left out",
       "module m;\n`include \"end.svh\" wire z;\nendmodule\n",
       {{"/* e */", ";"}}},
      {"inside an expression", "module m; assign a = b /* b */ + c; endmodule\n", {{"/* b */", "b"}}},
  };
  Options keep;
  keep.keep_comments = true;
  for (const Case& c : cases) {
    Expected<Parsed> kept = kestle_str(c.text, "t.sv", {}, {dir.path()}, keep);
    ASSERT_TRUE(kept) << c.name << ": " << to_string(kept.error());
    EXPECT_EQ(comments(kept.value().tree), c.expected) << c.name;
    Expected<Parsed> removed = kestle_str(c.text, "t.sv", {}, {dir.path()});
    ASSERT_TRUE(removed) << c.name;
    EXPECT_TRUE(comments(removed.value().tree).empty()) << c.name;
    // Comments are trivia only: the tokens are those of the tree without them.
    EXPECT_EQ(token_texts(kept.value().tree), token_texts(removed.value().tree)) << c.name;
  }
}

// The lines of a kept comment are those of the source, also after a comment over lines.
TEST(KeptComments, KeepTheLinesOfTheSource) {
  Options keep;
  keep.keep_comments = true;
  const char* text = "module m;\n/* one\n   two */\nwire a; // here\nendmodule\n";
  Expected<Parsed> kept = kestle_str(text, "t.sv", {}, {}, keep);
  ASSERT_TRUE(kept);
  Expected<Parsed> removed = kestle_str(text, "t.sv", {}, {});
  ASSERT_TRUE(removed);
  const std::vector<Locate> a = tokens(kept.value().tree), b = tokens(removed.value().tree);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].line, b[i].line) << kept.value().tree.str(a[i]);
}

// A token's place in its file and the source text around it: the directives, uses and comments that the
// text does not hold stand between the tokens.
TEST(SourceAroundTokens, PlacesAndTextBetween) {
  const std::string text =
      "`define ONE 1\nmodule m;\n  wire a = `ONE; // one\n`ifdef NOPE\nwire x;\n`endif\nendmodule\n";
  Expected<Parsed> parsed = kestle_str(text, "t.sv", {}, {});
  ASSERT_TRUE(parsed);
  const SyntaxTree& tree = parsed.value().tree;
  const std::vector<Locate> all = tokens(tree);
  std::vector<std::string> after;
  for (const Locate& t : all) {
    const std::optional<TokenSource> at = token_source(tree, t);
    ASSERT_TRUE(at) << tree.str(t);
    EXPECT_EQ(at->path, "t.sv");
    if (at->copied) {
      EXPECT_EQ(text.substr(at->begin, at->end - at->begin), tree.str(t));
      after.push_back(source_after(tree, t).value_or("?"));
    } else {
      // The expansion's token stands at its use.
      EXPECT_EQ(tree.str(t), "1");
      EXPECT_EQ(text.substr(at->begin, 4), "`ONE");
      EXPECT_FALSE(source_after(tree, t));
    }
  }
  const std::vector<std::string> expected = {
      " ", "", "\n  ", " ", " ", " `ONE", " // one\n`ifdef NOPE\nwire x;\n`endif\n", "\n"};
  EXPECT_EQ(after, expected);
  // Between two tokens of the file, the use as written; none between tokens in the wrong order.
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(source_between(tree, all[5], all[7]), " `ONE");
  EXPECT_FALSE(source_between(tree, all[7], all[5]));
  EXPECT_FALSE(source_between(tree, all[5], all[6]));  // the expansion's token is no copy
}

// A tool that asks for the source around every token makes the file again once for the tree, not once a
// call, from any number of threads at once; the texts are those of the file between the tokens' places.
TEST(SourceAroundTokens, EveryTokenAskedForMakesTheFileOnce) {
  std::string text = "`define ONE 1\nmodule m;\n";
  for (int i = 0; i < 200; ++i)
    text += "  wire w" + std::to_string(i) + " = `ONE; // c\n`ifdef NOPE\nx\n`endif\n";
  text += "endmodule\n";
  Expected<Parsed> parsed = kestle_str(text, "t.sv", {}, {});
  ASSERT_TRUE(parsed);
  const SyntaxTree& tree = parsed.value().tree;
  const std::vector<Locate> all = tokens(tree);
  // What the file holds between each copied token and the next one copied from it.
  std::vector<std::pair<size_t, size_t>> pairs;
  std::vector<std::string> expected;
  for (size_t i = 0, last = all.size(); i < all.size(); ++i) {
    const std::optional<TokenSource> at = token_source(tree, all[i]);
    if (!at || !at->copied) continue;
    if (last != all.size()) {
      pairs.emplace_back(last, i);
      expected.push_back(
          text.substr(token_source(tree, all[last])->end, at->begin - token_source(tree, all[last])->end));
    }
    last = i;
  }
  ASSERT_GT(pairs.size(), 800u);
  const auto ask_all = [&](std::vector<std::string>& between, std::vector<std::string>& after) {
    for (const auto& [a, b] : pairs) {
      between.push_back(source_between(tree, all[a], all[b]).value_or("?"));
      after.push_back(source_after(tree, all[a]).value_or("?"));
    }
  };
  std::vector<std::string> between[4], after[4];
  std::vector<std::thread> readers;
  for (int k = 0; k < 4; ++k) readers.emplace_back([&, k] { ask_all(between[k], after[k]); });
  for (std::thread& r : readers) r.join();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(between[k], expected);
    EXPECT_EQ(after[k], expected);
  }
  ASSERT_NE(tree.sources(), nullptr);
  EXPECT_EQ(tree.sources()->rebuilds(), 1u);
  EXPECT_EQ(source_file_text(tree, "t.sv"), text);
  EXPECT_EQ(tree.sources()->rebuilds(), 1u);
}

// A comment that stood between two words is a blank of the text, which the parse takes as white space;
// with comments kept it is the comment itself. Either way the tokens' places and the source between them
// are the file's, and a failure after it points at its place in the file.
TEST(SourceAroundTokens, ACommentBetweenTwoWords) {
  const std::string text = "module/**/m;\nwire/* a\nb */w;\nendmodule/* tail */";
  for (const bool keep_comments : {false, true}) {
    SCOPED_TRACE(keep_comments ? "comments kept" : "comments removed");
    Options options;
    options.keep_comments = keep_comments;
    Expected<Parsed> parsed = kestle_str(text, "t.sv", {}, {}, options);
    ASSERT_TRUE(parsed) << to_string(parsed.error());
    const SyntaxTree& tree = parsed.value().tree;
    std::vector<std::string> texts, after;
    for (const Locate& t : tokens(tree)) {
      const std::optional<TokenSource> at = token_source(tree, t);
      ASSERT_TRUE(at && at->copied) << tree.str(t);
      EXPECT_EQ(text.substr(at->begin, at->end - at->begin), tree.str(t));
      texts.emplace_back(tree.str(t));
      after.push_back(source_after(tree, t).value_or("?"));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"module", "m", ";", "wire", "w", ";", "endmodule"}));
    EXPECT_EQ(after, (std::vector<std::string>{"/**/", "", "\n", "/* a\nb */", "", "\n", "/* tail */"}));
    ASSERT_EQ(source_files(tree).size(), 1u);
    EXPECT_EQ(source_files(tree)[0].text, text);

    Expected<Parsed> failed = kestle_str("module/**/m;\n  wire/**/;\nendmodule\n", "t.sv", {}, {}, options);
    ASSERT_FALSE(failed);
    const ErrorKind::Parse* parse = failed.error().kind().get_if<ErrorKind::Parse>();
    ASSERT_TRUE(parse && parse->position);
    EXPECT_EQ(parse->position->offset, 23u);  // the ";" after the comment on line 2
  }
}

}  // namespace
}  // namespace ostrel
