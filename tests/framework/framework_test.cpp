// Tests of the parser framework: spans, choice, repetitions, tokens, memo table, guard, depth limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/parser.hpp"
#include "framework/top.hpp"

namespace ostrel::parser {
namespace {

// Empties the memo table before each test, as a top rule does; failures keep every entry, which the
// tests read.
class Framework : public ::testing::Test {
 protected:
  void SetUp() override { parser_state().memo.clear(); }
  FullReportsScope full_reports_;
};

// A grammar function failing with one entry at the given offset, without consuming.
auto failing_at(uint64_t offset) {
  return [offset](Span s) -> PResult<Symbol> { return fail(s.after(offset), EntryKind::TextMismatch); };
}

TEST_F(Framework, SpanLinesCountLineEnds) {
  // A line feed, a carriage return and the two together each end one line.
  const std::string text = "a\r\nb\rc\nrest";
  Span s{text, 0, 7, {}};
  Span r = s.after(7);
  EXPECT_EQ(r.line, 10u);
  EXPECT_EQ(r.offset, 7u);
  EXPECT_EQ(r.rest, "rest");
  EXPECT_EQ(s.after(0), s);
  struct Row {
    const char* text;
    uint32_t lines;
  } rows[] = {{"", 0}, {"\r", 1}, {"\r\r\n", 2}, {"\n\r", 2}, {"\n\n", 2}, {"a\rb\r\nc", 2}};
  for (const Row& row : rows) EXPECT_EQ(count_lines(row.text), row.lines) << row.text;
}

TEST_F(Framework, ChoiceKeepsTheFurthestReportAndTheEarlierOnATie) {
  const std::string text = "0123456789abcdefgh";
  Span s = Span::of(text);
  auto further = choice(s, failing_at(10), failing_at(12));
  ASSERT_FALSE(further.ok());
  ASSERT_EQ(further.failure().report.size(), 2u);
  EXPECT_EQ(further.failure().report[0].span.offset, 12u);
  EXPECT_EQ(further.failure().report[1].kind, EntryKind::NoAlternative);
  EXPECT_EQ(further.failure().report[1].span.offset, 0u);

  // On a tie the first alternative's report stays: tell them apart by their kinds.
  auto first = [](Span s) -> PResult<Symbol> { return fail(s.after(10), EntryKind::Digits); };
  auto second = [](Span s) -> PResult<Symbol> { return fail(s.after(10), EntryKind::Blanks); };
  auto tie = choice(s, first, second);
  EXPECT_EQ(tie.failure().report[0].kind, EntryKind::Digits);

  // The union-building form reports the same way.
  Choice<Identifier> c(s);
  EXPECT_FALSE(c.alt<Identifier::SimpleIdentifier>(
      [](Span s) -> PResult<SimpleIdentifier> { return fail(s.after(3), EntryKind::Digits); }));
  EXPECT_FALSE(c.alt<Identifier::EscapedIdentifier>(
      [](Span s) -> PResult<EscapedIdentifier> { return fail(s.after(3), EntryKind::Blanks); }));
  PResult<Identifier> none = c.fail();
  EXPECT_EQ(none.failure().report[0].kind, EntryKind::Digits);
  EXPECT_EQ(none.failure().report.back().kind, EntryKind::NoAlternative);

  // The first success wins even where a later alternative would match more.
  auto short_match = choice(
      s, [](Span s) { return symbol(s, "0"); }, [](Span s) { return symbol(s, "01"); });
  ASSERT_TRUE(short_match.ok());
  EXPECT_EQ(short_match.rest().offset, 1u);
}

TEST_F(Framework, RepetitionsGiveBackAFailedItemAndRefuseNoProgress) {
  const std::string text = "ab,ab,a;";
  Span s = Span::of(text);
  auto item = [](Span s) -> PResult<Tuple<Span, Span>> {
    return sequence(
        s, [](Span s) { return exact_text(s, "ab"); }, [](Span s) { return exact_text(s, ","); });
  };
  auto many = zero_or_more(s, item);
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(many.node().size(), 2u);
  EXPECT_EQ(many.rest().offset, 6u);  // "a" of the failed third item is given back

  auto nothing = [](Span s) -> PResult<Span> { return ok(s, s.taken(0)); };
  auto looping = zero_or_more(s.after(6), nothing);
  ASSERT_FALSE(looping.ok());
  EXPECT_EQ(looping.failure().report[0].kind, EntryKind::ZeroOrMore);
  EXPECT_EQ(looping.failure().report[0].span.offset, 6u);
  EXPECT_TRUE(optional(s, nothing).ok());  // harmless where it cannot loop
  EXPECT_TRUE(look_ahead(s, nothing).ok());

  auto none_at_all = one_or_more(s.after(7), item);
  ASSERT_FALSE(none_at_all.ok());
  EXPECT_EQ(none_at_all.failure().report.back().kind, EntryKind::OneOrMore);

  // The terminator is tried before each item.
  auto until = repeat_until(
      s, [](Span s) { return any_char(s); }, [](Span s) { return exact_text(s, ";"); });
  ASSERT_TRUE(until.ok());
  EXPECT_EQ(until.node()._0.size(), 7u);
  EXPECT_TRUE(until.rest().empty());

  // A sequence passes the failing part's report up unchanged.
  auto seq = sequence(
      s, [](Span s) { return exact_text(s, "ab"); }, [](Span s) { return exact_text(s, ";"); });
  ASSERT_FALSE(seq.ok());
  EXPECT_EQ(seq.failure().report.size(), 1u);
  EXPECT_EQ(seq.failure().report[0].span.offset, 2u);
}

TEST_F(Framework, CharacterLevelFunctions) {
  const std::string text = "(";
  auto paren = exact_text(Span::of(text), "(*");
  ASSERT_FALSE(paren.ok());
  EXPECT_EQ(paren.failure().report[0].span.offset, 0u);

  const std::string digits_only = "123";
  auto all = run_of(Span::of(digits_only), CharSet("0123456789"));
  ASSERT_TRUE(all.ok());
  EXPECT_TRUE(all.rest().empty());

  EXPECT_TRUE(end_of_input(Span::of("")).ok());
  auto blank = end_of_input(Span::of(" "));
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.failure().report[0].kind, EntryKind::EndOfInput);

  const std::string multi = "\xC3\xA9x";  // a two-byte character
  auto c = any_char(Span::of(multi));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.rest().offset, 2u);

  EXPECT_TRUE(exact_text_no_case(Span::of("ModUle"), "module").ok());
  // Form feed and vertical tab are white space.
  const std::string form_feed = "\f\v x";
  auto ff = blanks(Span::of(form_feed));
  ASSERT_TRUE(ff.ok());
  EXPECT_EQ(ff.rest().offset, 3u);
}

TEST_F(Framework, SymbolsMatchTheirTextOnly) {
  auto eq = symbol(Span::of("=="), "=");
  ASSERT_TRUE(eq.ok());
  EXPECT_EQ(eq.rest().rest, "=");
  auto longer = symbol(Span::of("="), "==");
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.failure().report[0].kind, EntryKind::TextMismatch);
  // A "/" that starts no comment is left for the grammar.
  auto slash = symbol(Span::of("a/ b"), "a");
  ASSERT_TRUE(slash.ok());
  EXPECT_TRUE(slash.node().ws.empty());
  EXPECT_EQ(slash.rest().offset, 1u);
  // A form feed and a vertical tab are white space, of one run with the blanks around them.
  auto ff = symbol(Span::of("a \f\vb"), "a");
  EXPECT_EQ(ff.node().ws.size(), 1u);
  EXPECT_EQ(ff.rest().offset, 4u);
}

// Texts of every length the wide compare covers and past it: a symbol matches its text only, whichever
// byte differs, and never reads past the text it is given.
TEST_F(Framework, SymbolTextsDifferingInAnyByteDoNotMatch) {
  const std::string source = "abcdefghijklmnopqrstu";
  for (size_t n = 1; n <= 20; ++n) {
    const std::string t = source.substr(0, n);
    EXPECT_TRUE(symbol(Span::of(t + "v"), t).ok()) << t;
    EXPECT_FALSE(symbol(Span::of(t.substr(0, n - 1)), t).ok()) << t;
    for (size_t i = 0; i < n; ++i) {
      std::string other = t;
      other[i] = '#';
      EXPECT_FALSE(symbol(Span::of(other), t).ok()) << t << " at " << i;
    }
  }
}

TEST_F(Framework, KeywordsEndAtAWordBoundary) {
  auto at_end = keyword(Span::of("end"), "end");
  ASSERT_TRUE(at_end.ok());
  EXPECT_TRUE(at_end.node().ws.empty());
  EXPECT_TRUE(keyword(Span::of("end;"), "end").ok());
  EXPECT_TRUE(keyword(Span::of("module\xC3\xA9"), "module").ok());  // not an ASCII letter

  for (const char* text : {"endmodule", "end1", "end_", "end$"}) {
    auto r = keyword(Span::of(text), "end");
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.failure().report[0].span.offset, 3u) << text;
    EXPECT_EQ(r.failure().report.back().kind, EntryKind::NoAlternative);
  }
  auto other = keyword(Span::of("begin"), "end");
  EXPECT_EQ(other.failure().report[0].span.offset, 0u);
  EXPECT_EQ(other.failure().report[0].kind, EntryKind::TextMismatch);
}

TEST_F(Framework, KeywordTakesWhiteSpaceAndCommentsAfterIt) {
  const std::string text = "begin\n// c\n  x";
  auto r = keyword(Span::of(text), "begin");
  ASSERT_TRUE(r.ok());
  const Vec<WhiteSpace>& ws = r.node().ws;
  ASSERT_EQ(ws.size(), 3u);
  EXPECT_EQ(ws[0].get<WhiteSpace::Space>(), (Locate{5, 1, 1}));
  EXPECT_EQ(ws[1].get<WhiteSpace::Comment>().loc, (Locate{6, 2, 4}));
  EXPECT_EQ(ws[2].get<WhiteSpace::Space>(), (Locate{10, 2, 3}));
  EXPECT_EQ(r.rest().rest, "x");
  EXPECT_EQ(r.rest().line, 3u);
}

TEST_F(Framework, WhiteSpaceInsideADirectiveStopsAtABacktick) {
  // compiler_directive itself is built by the directive grammar; here only the depth matters.
  const std::string text = "a  `x";
  raise_directive();
  auto inside = symbol(Span::of(text), "a");
  lower_directive();
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(inside.rest().offset, 3u);
  EXPECT_EQ(parser_state().in_directive, 0u);
  lower_directive();  // lowering 0 leaves 0
  EXPECT_EQ(parser_state().in_directive, 0u);
}

TEST_F(Framework, BlockComments) {
  struct Row {
    const char* text;
    bool ok;
    uint64_t end;  // consumed, or the offset of the failure
  } rows[] = {
      {"/**/", true, 4},      {"/***/", true, 5},   {"/* /* */ x */", true, 8},
      {"/* * / */", true, 9}, {"/*/", false, 3},    {"/* open", false, 7},
      {"//", true, 2},        {"//\n", true, 2},    {"// a\r\n", true, 4},
      {"// a\rb", true, 4},   {"// a\vb", true, 6}, {"/x", false, 0},
      {"x", false, 0},
  };
  for (const Row& row : rows) {
    parser_state().memo.clear();
    auto r = comment(Span::of(row.text));
    EXPECT_EQ(r.ok(), row.ok) << row.text;
    EXPECT_EQ(r.ok() ? r.rest().offset : r.failure().report[0].span.offset, row.end) << row.text;
  }
}

TEST_F(Framework, MemoTableReturnsStoredResults) {
  const std::string text = "// c\nx";
  auto first = comment(Span::of(text));
  auto again = comment(Span::of(text));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.node(), first.node());
  EXPECT_EQ(again.rest(), first.rest());

  // A stored failure comes back as the body gave it: its status and its whole report.
  parser_state().memo.clear();  // another text
  const std::string open = "/* never closed";
  auto failed = comment(Span::of(open));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().report[0].span.offset, open.size());
  const uint32_t stored = parser_state().memo.size();
  auto refused = comment(Span::of(open));
  EXPECT_EQ(parser_state().memo.size(), stored);  // a hit: nothing stored again
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().status, failed.failure().status);
  ASSERT_EQ(refused.failure().report.size(), failed.failure().report.size());
  for (uint32_t i = 0; i < failed.failure().report.size(); ++i) {
    EXPECT_EQ(refused.failure().report[i].kind, failed.failure().report[i].kind);
    EXPECT_EQ(refused.failure().report[i].span.offset, failed.failure().report[i].span.offset);
    EXPECT_EQ(refused.failure().report[i].span.line, failed.failure().report[i].span.line);
  }

  // Inside a directive the same rule at the same place is another entry.
  raise_directive();
  auto inside = comment(Span::of(open));
  lower_directive();
  EXPECT_EQ(inside.failure().report[0].span.offset, open.size());
}

TEST_F(Framework, MemoEntriesOfTheWholeTextDoNotServeACutSpan) {
  const std::string text = "// to the end\nx";
  Span whole = Span::of(text);
  ASSERT_TRUE(comment(whole).ok());
  // The same offset on a span cut before the comment's end: the stored result does not fit it.
  auto cut = comment(whole.taken(5));
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut.node().loc.len, 5u);
  // Inside a CutTextScope the cut span's entries are kept apart from the whole text's.
  parser_state().memo.clear();
  {
    CutTextScope scope;
    ASSERT_TRUE(comment(whole.taken(5)).ok());
  }
  EXPECT_EQ(comment(whole).node().loc.len, 13u);
}

// What the table holds under key: "miss", "failed" or "node".
std::string held(const MemoTable& memo, uint64_t key) {
  const MemoTable::Entry* e = memo.lookup(key);
  return !e ? "miss" : e->failed() ? "failed" : "node";
}

TEST_F(Framework, MemoTableForgetsTheOldestInsertionFirst) {
  // A table of its own with the default bound, whatever bound the build gives the parser's.
  auto table = std::make_unique<MemoTable>(4096);
  MemoTable& memo = *table;
  const uint32_t bound = memo.bound();
  const uint64_t first = MemoTable::key(1, 0, false);
  memo.store_failure(first);
  for (uint64_t i = 1; i < bound; ++i) memo.store_failure(MemoTable::key(2, i, false));
  EXPECT_EQ(held(memo, first), "failed");
  memo.store_failure(MemoTable::key(3, 0, false));  // the 1025th insertion
  EXPECT_EQ(held(memo, first), "miss");
  EXPECT_EQ(memo.size(), bound);

  // Each store of a key is an insertion of its own: a lookup sees the latest, and it lasts until kBound
  // later insertions have been made, whatever the older one of the same key does.
  memo.clear();
  const uint64_t twice = MemoTable::key(4, 0, false);
  memo.store_failure(twice);
  for (uint64_t i = 1; i < 499; ++i) memo.store_failure(MemoTable::key(5, i, false));
  memo.store_node(twice, Comment(Locate{0, 1, 2}), 2, 0);  // the 500th
  for (uint64_t i = 500; i < bound; ++i) memo.store_failure(MemoTable::key(5, i, false));
  EXPECT_EQ(held(memo, twice), "node");
  memo.store_failure(MemoTable::key(6, 0, false));  // 1025th: the first insertion goes, not the 500th
  EXPECT_EQ(held(memo, twice), "node");
  EXPECT_EQ(memo.lookup(twice)->consumed, 2u);
  for (uint64_t i = 1; i < 499; ++i) memo.store_failure(MemoTable::key(6, i, false));  // up to 1523rd
  EXPECT_EQ(held(memo, twice), "node");
  memo.store_failure(MemoTable::key(7, 0, false));  // 1524th: the 500th leaves
  EXPECT_EQ(held(memo, twice), "miss");
}

// A node of another type under a rule's key is refused at the span after the stored count.
PResult<Comment> comment_under_symbol_key(Span s) {
  return memoized<Comment>(OSTREL_KEY("framework_test_shared"), s,
                           [](Span s) -> PResult<Comment> { return ok(s.after(1), Comment(s.locate(1))); });
}
PResult<Symbol> symbol_under_same_key(Span s) {
  return memoized<Symbol>(OSTREL_KEY("framework_test_shared"), s, [](Span s) { return symbol(s, "x"); });
}

TEST_F(Framework, MemoHitOfAnotherTypeIsRefused) {
  const std::string text = "xyz";
  ASSERT_TRUE(comment_under_symbol_key(Span::of(text)).ok());
  auto r = symbol_under_same_key(Span::of(text));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().report[0].kind, EntryKind::Refused);
  EXPECT_EQ(r.failure().report[0].span.offset, 1u);
}

// expr ::= binary | atom; binary ::= expr "+" expr (guarded). Successes of binary are logged.
std::vector<std::string> binary_log;
std::string_view chain_text;
PResult<Symbol> chain_expr(const Span& s);
}  // namespace
namespace guard_slot {
inline constexpr uint32_t chain_binary = 127;  // the slot kept for guarded rules outside the grammar
}  // namespace guard_slot
namespace {
OSTREL_GUARDED_RULE_KEY(Symbol, chain_binary, "framework_test_binary") {
  const uint64_t start = s.offset;
  OSTREL_TRY(left, chain_expr(s));
  OSTREL_TRY(plus, symbol(s, "+"));
  OSTREL_TRY(right, chain_expr(s));
  binary_log.push_back(std::string(chain_text.substr(start, s.offset - start)));
  return ok(s, right);
}
OSTREL_RULE_KEY(Symbol, chain_expr, "framework_test_expr") {
  auto atom = [](Span s) -> PResult<Symbol> {
    auto r = run_of(s, CharSet("abc"));
    if (!r.ok()) return r.take_failure();
    return ok(r.rest(), Symbol(r.node().locate(r.node().rest.size()), {}));
  };
  return choice(s, &chain_binary, atom);
}

TEST_F(Framework, GuardedChainsNestToTheRight) {
  const std::string text = "a+b+c";
  chain_text = text;
  binary_log.clear();
  auto r = chain_expr(Span::of(text));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.rest().empty());
  EXPECT_EQ(binary_log, (std::vector<std::string>{"b+c", "a+b+c"}));
}

// nest ::= "(" nest ")" | "x"
PResult<Symbol> nest(const Span& s);
OSTREL_RULE_KEY(Symbol, nest, "framework_test_nest") {
  auto open = symbol(s, "(");
  if (!open.ok()) return symbol(s, "x");
  s = open.rest();
  OSTREL_TRY(inner, nest(s));
  return symbol(s, ")");
}

TEST_F(Framework, DeepInputFailsCleanlyAtTheDepthLimit) {
  const size_t depth = 100000;
  const std::string text = std::string(depth, '(') + "x" + std::string(depth, ')');
  auto r = nest(Span::of(text));
  if (r.ok()) {
    EXPECT_TRUE(r.rest().empty());
    return;
  }
  EXPECT_FALSE(r.recoverable());
  EXPECT_EQ(r.failure().report[0].kind, EntryKind::TooDeep);
  const uint64_t where = r.failure().report[0].span.offset;
  EXPECT_GT(where, 1000u);
  // Never stored: the same call meets the limit again rather than a stored failure.
  auto again = nest(Span::of(text));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.failure().report[0].kind, EntryKind::TooDeep);
  EXPECT_EQ(again.failure().report[0].span.offset, where);
}

TEST_F(Framework, UnrecoverableFailuresPassThroughEveryCombinator) {
  auto fatal = [](Span s) -> PResult<Symbol> { return too_deep(s); };
  auto item = [](Span s) { return symbol(s, "a"); };
  const std::string text = "a,a";
  Span s = Span::of(text);
  auto is_fatal = [](const auto& r) { return !r.ok() && !r.recoverable(); };
  EXPECT_TRUE(is_fatal(choice(
      s, [](Span s) { return symbol(s, "z"); }, fatal, item)));
  EXPECT_TRUE(is_fatal(optional(s, fatal)));
  EXPECT_TRUE(is_fatal(zero_or_more(s, fatal)));
  EXPECT_TRUE(is_fatal(one_or_more(s, fatal)));
  EXPECT_TRUE(is_fatal(look_ahead(s, fatal)));
  EXPECT_TRUE(is_fatal(not_ahead(s, fatal)));
  EXPECT_TRUE(is_fatal(list(s, ",", fatal)));
  // A list whose later item fails fatally fails, although a recoverable failure would end it.
  int calls = 0;
  auto second_fatal = [&](Span s) -> PResult<Symbol> { return ++calls == 1 ? symbol(s, "a") : too_deep(s); };
  EXPECT_TRUE(is_fatal(list(s, ",", second_fatal)));
  Failure f;
  Opt<Symbol> o;
  EXPECT_FALSE(opt_part(s, o, fatal, f));
  Vec<Symbol> v;
  EXPECT_FALSE(many_part(s, v, fatal, f));
  Choice<WhiteSpace> c(s);
  EXPECT_TRUE(c.alt<WhiteSpace::Space>([](Span s) -> PResult<Locate> { return too_deep(s); }));
  EXPECT_TRUE(is_fatal(c.done()));
}

TEST_F(Framework, BracketsAndLists) {
  auto ident = [](Span s) -> PResult<Symbol> {
    auto r = run_of(s, CharSet("abcdefghijklmnopqrstuvwxyz"));
    if (!r.ok()) return r.take_failure();
    Symbol tok(r.node().locate(r.node().rest.size()), {});
    Span rest = r.rest();
    Failure f;
    if (!take_white_space(rest, tok.ws, f)) return f;
    return ok(rest, tok);
  };
  auto two = list(Span::of("a, b, )"), ",", ident);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.node().size(), 2u);
  EXPECT_EQ(two.rest().offset, 4u);  // the second "," is left for the caller

  auto one = list(Span::of("a"), ",", ident);
  ASSERT_TRUE(one.ok());
  EXPECT_TRUE(one.node().rest.empty());

  auto spaced = list(Span::of("a , b"), ",", ident);
  ASSERT_TRUE(spaced.ok());
  EXPECT_EQ(spaced.node().first.ws.size(), 1u);
  EXPECT_EQ(spaced.node().rest[0]._0.ws.size(), 1u);

  auto empty = paren(Span::of("( )"), [&](Span s) { return optional(s, ident); });
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.node().inner);
  EXPECT_EQ(empty.node().open.ws.size(), 1u);

  auto apart = apostrophe_brace(Span::of("' {a}"), ident);
  ASSERT_FALSE(apart.ok());
  EXPECT_EQ(apart.failure().report[0].span.offset, 0u);
  EXPECT_TRUE(apostrophe_brace(Span::of("'{a}"), ident).ok());
}

TEST_F(Framework, ChoicesAmongKeywordsAndSymbols) {
  auto unit = one_of_keywords<TimeUnit>(Span::of("ns"), "s", "ms", "us", "ns", "ps", "fs");
  ASSERT_TRUE(unit.ok());
  EXPECT_EQ(unit.node().index(), TimeUnit::Ns::index);

  auto msx = one_of_keywords<TimeUnit>(Span::of("msx"), "s", "ms", "us", "ns", "ps", "fs");
  ASSERT_FALSE(msx.ok());
  EXPECT_EQ(msx.failure().report[0].span.offset, 2u);  // after "ms", refused by the word boundary

  auto sign = one_of_symbols<Sign>(Span::of("+-"), "++", "--");
  ASSERT_FALSE(sign.ok());
  EXPECT_EQ(sign.failure().report[0].span.offset, 0u);
}

TEST_F(Framework, TopRuleEmptiesTheMemoTable) {
  parser_state().memo.store_failure(MemoTable::key(1, 0, false));
  auto empty = ostrel(Span::of(""));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.node().ws.empty());
  EXPECT_TRUE(empty.node().descriptions.empty());
  EXPECT_EQ(held(parser_state().memo, MemoTable::key(1, 0, false)), "miss");

  const std::string blank = "  \n\n ";
  auto white = ostrel(Span::of(blank));
  ASSERT_TRUE(white.ok());
  EXPECT_EQ(white.node().ws.size(), 1u);
  EXPECT_TRUE(white.rest().empty());
}

}  // namespace
}  // namespace ostrel::parser
