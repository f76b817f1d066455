// Tests of the preprocessing engine: directives, includes, macro expansion, errors, origins and bounds.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <ostrel/nodes.hpp>
#include <ostrel/preprocess.hpp>

#include "framework/keywords.hpp"
#include "framework/top.hpp"
#include "large_stack.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// The preprocessed text, or "error: " and the error's display text.
std::string run(std::string_view text, const Defines& defines = {}, const Paths& incs = {},
                const fs::path& path = "t.sv") {
  Expected<Preprocessed> r = preprocess_str(text, path, defines, incs);
  if (!r) {
    // A failure of the preprocessor gives its byte in the file after its text.
    const ErrorKind::Detail* d = r.error().kind().detail();
    const std::string at = d && d->position ? " @" + std::to_string(d->position->offset) : "";
    return "error: " + to_string(r.error()) + at;
  }
  return std::string(r.value().text.text());
}

Defines defined(std::initializer_list<std::string> names) {
  Defines d;
  for (const std::string& n : names) d.emplace(n, std::nullopt);
  return d;
}

Define body_macro(std::string name, std::string body) {
  const Range where(0, body.size());
  return Define{name, {}, DefineText{std::move(body), {"pre.sv", where}}};
}

// The kinds of an error and of its chain of causes, outermost first.
std::vector<size_t> chain(const Error& e) {
  std::vector<size_t> kinds;
  for (const Error* p = &e; p; p = p->error_cause()) kinds.push_back(p->kind().index());
  return kinds;
}

constexpr size_t kFile = 1, kInclude = 2, kPreprocess = 4;  // ErrorKind numbers

struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

void check_cases(const std::vector<Case>& cases, const Defines& defines = {}) {
  for (const Case& c : cases) EXPECT_EQ(run(c.text, defines), c.expected) << c.name;
}

TEST(Preprocess, TextCommentsAndDefinitions) {
  check_cases({
      {"empty", "", ""},
      {"plain text passes", "module m;\n  x = a / b * c;\nendmodule\n",
       "module m;\n  x = a / b * c;\nendmodule\n"},
      {"line comment goes, its line feed stays", "a // note\nb", "a \nb"},
      {"block comment goes, its line feeds stay", "a /* x\ny */ b", "a \n b"},
      {"definition leaves no text", "a\n`define X 1\nb\n", "a\n\nb\n"},
      {"use of a definition", "`define X 1\nb `X c", "\nb  1  c"},
      {"timescale and other directives go, their line feeds stay", "`timescale 1ns/1ps\n`celldefine\nx",
       "\n\nx"},
      {"redefinition replaces", "`define X 1\n`define X 2\n`X", "\n\n 2 "},
      {"undef then ifdef", "`define X\n`undef X\n`ifdef X\nyes\n`else\nno\n`endif\n", "\n\n\n\n\nno\n\n"},
  });
}

TEST(Preprocess, ReturnsTheTableAsTheTextLeftIt) {
  Defines pre = defined({"KEEP", "DROP"});
  Expected<Preprocessed> r =
      preprocess_str("`define F(a, b = 7 ) [a|b]\n`undef DROP\n`define G\n", "t.sv", pre, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  const Defines& d = r.value().defines;
  EXPECT_EQ(d.size(), 3u);
  EXPECT_TRUE(d.count("KEEP"));
  EXPECT_FALSE(d.count("DROP"));
  ASSERT_TRUE(d.count("F") && d.at("F"));
  const Define& f = *d.at("F");
  EXPECT_EQ(f.identifier, "F");
  using Args = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(f.arguments, (Args{{"a", std::nullopt}, {"b", "7 "}}));
  ASSERT_TRUE(f.text);
  EXPECT_EQ(f.text->text, " [a|b]");
  EXPECT_EQ(f.text->origin.first, "t.sv");
  EXPECT_TRUE(f.text->origin.second.begin() == 20 && f.text->origin.second.end() == 26);
  ASSERT_TRUE(d.at("G"));
  EXPECT_FALSE(d.at("G")->text);  // defined without a body
  // The caller's table is not touched.
  EXPECT_EQ(pre.size(), 2u);
}

TEST(Preprocess, ConditionalGroupMatrix) {
  const std::string ifdef = "`ifdef X\nx\n`elsif Y\ny\n`else\nz\n`endif\n";
  const std::string ifndef = "`ifndef X\nx\n`elsif Y\ny\n`else\nz\n`endif\n";
  const std::string no_else = "`ifdef X\nx\n`elsif Y\ny\n`endif\n";
  const std::string nested = "`ifdef X\n`ifdef Y\nxy\n`else\nx-\n`endif\n`elsif Y\n-y\n`endif\n";
  struct Matrix {
    std::string text;
    std::vector<std::string> defines;
    std::string expected;
  };
  const std::vector<Matrix> cases = {
      // Every line of the directive and of the groups not taken stays as a line feed.
      {ifdef, {}, "\n\n\n\n\nz\n\n"},
      {ifdef, {"X"}, "\nx\n\n\n\n\n\n"},
      {ifdef, {"Y"}, "\n\n\ny\n\n\n\n"},
      {ifdef, {"X", "Y"}, "\nx\n\n\n\n\n\n"},  // the first group wins
      {ifndef, {}, "\nx\n\n\n\n\n\n"},
      {ifndef, {"X"}, "\n\n\n\n\nz\n\n"},
      {ifndef, {"Y"}, "\nx\n\n\n\n\n\n"},
      {ifndef, {"X", "Y"}, "\n\n\ny\n\n\n\n"},  // an elsif tests for defined, never negated
      {no_else, {}, "\n\n\n\n\n"},
      {no_else, {"Y"}, "\n\n\ny\n\n"},
      {nested, {}, "\n\n\n\n\n\n\n\n\n"},
      {nested, {"X"}, "\n\n\n\nx-\n\n\n\n\n"},
      {nested, {"X", "Y"}, "\n\nxy\n\n\n\n\n\n\n"},
      {nested, {"Y"}, "\n\n\n\n\n\n\n-y\n\n"},
  };
  for (const Matrix& c : cases) {
    Defines d;
    for (const std::string& n : c.defines) d.emplace(n, body_macro(n, " 1"));
    std::string names;
    for (const std::string& n : c.defines) names += n + " ";
    EXPECT_EQ(run(c.text, d), c.expected) << c.text << "with " << names;
  }
}

TEST(Preprocess, RemovalsTakePredefinedMacrosToo) {
  const std::string test = "`ifdef E\nyes\n`else\nno\n`endif\n";
  const Defines pre = defined({"E"});  // mapped to nothing, still defined
  EXPECT_EQ(run(test, pre), "\nyes\n\n\n\n");
  for (const std::string removal : {"`undef E\n", "`undefineall\n", "`resetall\n"}) {
    EXPECT_EQ(run(removal + test, pre), "\n\n\n\nno\n\n") << removal;
    Expected<Preprocessed> r = preprocess_str(removal, "t.sv", pre, {});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().defines.empty()) << removal;
  }
  // Removing what is not there is no error.
  EXPECT_EQ(run("`undef NOPE\nx"), "\nx");
}

TEST(MacroExpansion, Arguments) {
  check_cases(
      {
          {"actual and default", "`define F(a, b=7) [a|b]\n`F(3)", "\n [3|7] "},
          {"actual overrides default", "`define F(a, b=7) [a|b]\n`F(3,4)", "\n [3|4] "},
          {"extra actuals are dropped", "`define M(a) a\n`M(1, 2, 3)", "\n 1 "},
          {"no formals, the list stays text", "`define N body\n`N(x)y", "\n body (x)y"},
          {"actuals as written", "`define M(a, b) <a|b>\n`M( p , f(q, r) )", "\n <p |f(q, r) > "},
          {"formal inside a longer word stays", "`define W(x) xy x _x x1\n`W(1)", "\n xy 1 _x x1 "},
          {"formal inside a string literal stays", "`define S(x) \"x\" x\n`S(1)", "\n \"x\" 1 "},
          {"replacement is not scanned again", "`define R(a, b) a b\n`R(b, a)", "\n b a "},
          {"a repeated formal takes the later actual", "`define D(x, x) x\n`D(1, 2)", "\n 2 "},
          {"macro use in an actual expands after substitution", "`define I 5\n`define M(a) (a)\n`M(`I)",
           "\n\n ( 5 ) "},
          {"default with a group", "`define G(x, y = f(p, q)) y\n`G(1)", "\n f(p, q) "},
          {"a macro without a body expands to nothing", "`define E\na`E b", "\na  b"},
          {"with formals and no body", "`define E(x)\na`E(1)b", "\na b"},
          {"predefined body", "`P", " p "},
          {"body defining a macro", "`define OUTER `define INNER 5\n`OUTER\n`INNER", "\n \n 5  "},
      },
      Defines{{"P", body_macro("P", " p")}});
}

TEST(MacroExpansion, PastingAndContinuations) {
  check_cases({
      {"paste after a formal", "`define P(a) a``b\n`P(foo)", "\n foob "},
      {"paste on both sides", "`define Q(x) pre_``x``_post\n`Q(mid)", "\n pre_mid_post "},
      {"three backticks leave one", "`define x X\n`define T ```x\n`T", "\n\n  X  "},
      {"continuation joins the lines", "`define C a \\\n b\n`C", "\n\n a  b "},
      // A blank stands for the line end where neither side is white space, so no two words or symbols join.
      {"several continuations between words", "`define C a\\\nb\\\nc\n`C", "\n\n\n a b c "},
      {"between a word and a symbol", "`define C a\\\n+b\n`C", "\n\n a +b "},
      {"between two symbols", "`define C +\\\n+\n`C", "\n\n + + "},
      {"between two formals", "`define C(x) x\\\nx\n`C(1)", "\n\n 1 1 "},
      {"white space before it", "`define C a \\\nb\n`C", "\n\n a b "},
      {"white space after it", "`define C a\\\n\tb\n`C", "\n\n a\tb "},
      {"two in a row", "`define C a\\\n\\\nb\n`C", "\n\n\n a b "},
      {"in a string literal nothing takes its place", "`define C \"a\\\nb\" c\n`C", "\n\n \"ab\" c "},
      {"in a `\" string", "`define C(x) `\"x\\\nx`\"\n`C(1)", "\n\n \"1 1\" "},
      {"at the start of a `\" string", "`define C `\"\\\nb`\"\n`C", "\n\n \"b\" "},
      {"backslash before CR LF stays and ends the body", "`define R a\\\r\n`R", "\n a\\\r "},
      {"one-line comment ends at the continuation", "`define C a // note \\\n b\n`C", "\n\n a  b "},
      {"one-line comment at the end goes", "`define C x // tail\n`C y", "\n x   y"},
      {"formal in a comment is not substituted", "`define C(v) v // v \\\n v\n`C(1)", "\n\n 1  1 "},
      {"// inside a block comment starts nothing", "`define C a /* // */ b\n`C", "\n a  b "},
  });
}

TEST(MacroExpansion, QuotedStringsAndStringLiterals) {
  check_cases({
      {"`\" with arguments and `\\`\"",
       "`define msg(x,y) `\"x: `\\`\"y`\\`\"`\"\n$display(`msg(left side,right side));",
       "\n$display( \"left side: \\\"right side\\\"\" );"},
      {"a macro used inside `\"", "`define W world\n`define H(x) `\"x `W`\"\n`H(hello)",
       "\n\n \"hello world\" "},
      {"a macro with arguments inside `\"", "`define P(a) <a>\n`define H(x) `\"`P(x)!`\"\n`H(1)",
       "\n\n \"<1>!\" "},
      {"a macro between `\\`\" inside `\"", "`define W w\n`define Q `\"`\\`\"`W`\\`\"`\"\n`Q",
       "\n\n \"\\\"w\\\"\" "},
      {"`\" next to ``", "`define T(n) `\"n``_t`\"\n`T(pkt)", "\n \"pkt_t\" "},
      {"`\" as a type name", "`define U(T) typedef r#(T,`\"T`\") id;\n`U(obj)",
       "\n typedef r#(obj,\"obj\") id; "},
      {"`\\`\" outside `\"", "`define E a`\\`\"b\n`E", "\n a\\\"b "},
      {"`\" never closed", "`define O(a) `\"a\n`O(1)", "\n \"1 "},
      {"// inside `\" is text", "`define L `\"a//b`\"\n`L", "\n \"a//b\" "},
      {"a string literal is copied as written", "`define S(a) \"a``b `a \\\"a\\\"\" a\n`S(1)",
       "\n \"a``b `a \\\"a\\\"\" 1 "},
      {"// inside a string literal starts no comment", "`define U \"http://x\" y\n`U", "\n \"http://x\" y "},
      {"a string literal never closed", "`define V(a) a \"a\n`V(1)", "\n 1 \"a "},
      {"a `\" string as an actual", "`define P(a, b = 0) [a|b]\n`define R `P(`\"a,b`\")\n`R",
       "\n\n  [\"a,b\"|0]  "},
      // The body goes on after the string that removed or replaced its own macro.
      {"`\" removing its own macro",
       "`define M(a) `\"`undef M a`\" tail a\nx `M(q) `ifdef M in `else out `endif",
       "\nx  \" q\" tail q    out "},
      {"`\" redefining its own macro", "`define M(a) `\"`define M zz a`\" tail a\n`M(q) `M",
       "\n \"\" tail q   zz q "},
  });
}

// A string literal in an actual that `"...`" turns into a string stands in it as written: its quotation
// marks and backslashes escaped, so that the string made is one literal that holds it, and nothing inside
// it expanded. `\`" next to it gives \" as everywhere.
TEST(MacroExpansion, StringLiteralsInAStringifiedActual) {
  const std::string s = "`define S(x) `\"x`\"\n";
  check_cases({
      {"a string literal", s + "`S(\"hi\")", "\n \"\\\"hi\\\"\" "},
      {"beside other text", s + "`S($display(\"v=%0d\", v))", "\n \"$display(\\\"v=%0d\\\", v)\" "},
      {"an escape sequence", s + "`S(\"a\\n\")", "\n \"\\\"a\\\\n\\\"\" "},
      {"an escaped quotation mark", s + "`S(\"say \\\"x\\\"\")", "\n \"\\\"say \\\\\\\"x\\\\\\\"\\\"\" "},
      {"a macro use inside it stays", "`define W w\n" + s + "`S(`W \"`W\")", "\n\n \"w \\\"`W\\\"\" "},
      {"between `\\`\"", "`define Q(x) `\"`\\`\"x`\\`\"`\"\n`Q(\"a\")", "\n \"\\\"\\\"a\\\"\\\"\" "},
      {"an empty string literal", s + "`S(\"\")", "\n \"\\\"\\\"\" "},
      {"in a `\" never closed it stays as written", "`define O(a) `\"a\n`O(\"x\")", "\n \"\"x\" "},
  });
}

// A macro used inside a `"...`" string that gives a string literal: the literal is escaped there as one in
// an actual is, so the string stays one literal; so is the one `__FILE__ gives. Text of the body itself is
// not.
TEST(MacroExpansion, StringLiteralsAMacroGivesInsideAString) {
  const std::string s = "`define S(x) `\"x`\"\n";
  const std::string p = "`define P \"a\\n\"\n";
  check_cases({
      {"a stringified use in an actual", s + "`S(`S(q))", "\n \"\\\"q\\\"\" "},
      {"three levels", s + "`S(`S(`S(q)))", "\n \"\\\"\\\\\\\"q\\\\\\\"\\\"\" "},
      {"a literal with an escape", p + s + "`S(`P)", "\n\n \"\\\"a\\\\n\\\"\" "},
      {"a use in the body's string", p + "`define H `\"x `P y`\"\n`H", "\n\n \"x \\\"a\\\\n\\\" y\" "},
      {"through a macro without a literal of its own", p + "`define Q `P\n" + s + "`S(`Q)",
       "\n\n\n \"\\\"a\\\\n\\\"\" "},
      {"`__FILE__ in the string", "`define F `\"`__FILE__`\"\n`F", "\n \"\\\"t.sv\\\"\" "},
      {"`__FILE__ through a macro", "`define N `__FILE__\n" + s + "`S(`N)", "\n\n \"\\\"t.sv\\\"\" "},
      {"beside the string's own text", p + s + "`S(<`P>)", "\n\n \"<\\\"a\\\\n\\\">\" "},
  });
}

TEST(MacroExpansion, ArgumentsAfterWhiteSpace) {
  const std::string f = "`define F(a, b) [a|b]\n";
  const std::string n = "`define N body\n";
  check_cases({
      {"after a blank", f + "`F (1, 2)", "\n [1|2] "},
      {"after a newline", f + "`F\n  (1, 2);", "\n [1|2] ;"},
      {"after a block comment", f + "`F /* c */ (1, 2)", "\n [1|2] "},
      {"after a line comment", f + "`F // c\n(1, 2)", "\n [1|2] "},
      {"inside an expansion", f + "`define G `F (3, 4)\n`G", "\n\n  [3|4]  "},
      {"no formals: a ( after a blank stays text", n + "`N (x)y", "\n body  (x)y"},
      {"no formals: a ( after a newline stays text", n + "`N\n(x)", "\n body \n(x)"},
      {"no formals: a use inside the list expands", n + "`define M m\n`N(`M, /* c */ 2)",
       "\n\n body ( m ,  2)"},
      {"formals with defaults and no list", "`define D(a = 1) a\n`D x", "\n 1  x"},
      {"no ( after the blank", f + "`define E(a = 1) a\n`E + (2)", "\n\n 1  + (2)"},
  });
}

// The argument list of a use in a file: where it ends, what it holds, and the list that is not one.
TEST(MacroExpansion, ArgumentListShapes) {
  const std::string p = "`define P(a, b = 0) <a|b>\n";
  check_cases({
      {"white space after the list stays, its comment goes", p + "x `P(1, 2) /* c */ y", "\nx  <1|2>   y"},
      {"comments inside the list", p + "`P( /* c */ 1 , // d\n 2)", "\n <1 |2> "},
      {"an empty list", p + "`P()", "\n <|0> "},
      {"a nested use and a group", p + "`P(`P(1), {2, 3})", "\n < <1|0> |{2, 3}> "},
      {"a / after the name", "`define W 8\n`W/2", "\n 8 /2"},
      {"a use at the end of the text", "`define W 8\nx `W", "\nx  8 "},
      {"a list touching a name without formals", "`define N n\n`N(a, b)", "\n n (a, b)"},
      {"a list never closed", p + "`P(1, 2",
       "error: Preprocess error: unterminated argument list of macro P, started at t.sv:2:3 @26"},
  });
}

// A macro whose `" string removes the macro itself while it is expanded keeps its formals, defaults and
// body to the end of that expansion, whether the backtick stands in the body, an actual or a default.
TEST(MacroExpansion, ADefinitionRemovedInsideItsOwnString) {
  const std::string u = "`define U `undef Q\n";
  const std::string tail = " `ifdef Q yes `else no `endif\n";
  check_cases({
      {"by its body", u + "`define Q(x) `\"x `U x`\"\n`Q(a)" + tail, "\n\n \"a  a\"    no \n"},
      {"by an actual", u + "`define Q(x, y = 1) `\"x y`\"\n`Q(`U)" + tail, "\n\n \" 1\"    no \n"},
      {"by a default", u + "`define Q(x, y = `U) `\"x y`\"\n`Q(a)" + tail, "\n\n \"a \"    no \n"},
  });
}

// A file's macro uses are read apart from its other directives, which the directive grammar parses
// where they stand: a use right beside one of those gives what it gives anywhere.
TEST(MacroExpansion, UsesBesideTheOtherDirectivesOfAFile) {
  const std::string p = "`define P(x) <x>\n";
  check_cases({
      {"after an `endif and its comment", p + "`ifdef X\n  a\n`endif // c\n`P(1)\n", "\n\n  \n \n <1> \n"},
      {"after a definition's continued line", p + "`define Q(y) [y] \\\n  + y\n`P(2)`Q(3)\n",
       "\n\n\n <2>  [3]   + 3 \n"},
      {"inside groups and after their `endif",
       p + "`ifndef X\n  `P(4) `ifdef Y no `else `P(5) `endif\n`endif`P(6)\n",
       "\n\n   <4>     <5>  \n <6> \n"},
      {"a list over lines before a conditional", p + "`P(7,\n 8)\n`ifdef X\n`endif\n`P(9)\n",
       "\n <7> \n\n\n <9> \n"},
      {"after directives on the same line", p + "`timescale 1ns/1ps `P(10)\n`P(11) `__LINE__ `P(12)\n",
       "\n  <10> \n <11>  3  <12> \n"},
      {"a list after white space", p + "`P\n(13) `P /* c */ (14)\n", "\n <13>   <14> \n"},
      {"between keyword versions", p + "`begin_keywords \"1364-1995\"\n`P(15)\n`end_keywords\n`P(16)\n",
       "\n`begin_keywords \"1364-1995\"\n <15> \n`end_keywords\n <16> \n"},
      {"a list never closed after a use", p + "`P(17)\n`P(18\n",
       "error: Preprocess error: unterminated argument list of macro P, started at t.sv:3:3 @24"},
  });
}

// The white space after a use's ")" stays after the expansion as the walk gives it anywhere: blanks and
// line feeds kept, comments dropped, so the lines of the text stay the source's.
TEST(MacroExpansion, WhiteSpaceAfterAUse) {
  const std::string p = "`define P(x) <x>\n";
  check_cases({
      {"a block comment", p + "wire `P(1) /* c */ y", "\nwire  <1>   y"},
      {"a line comment and its line feed", p + "`P(2)  // d\nz", "\n <2>   \nz"},
      {"a line feed", p + "a = `P(3);\nb = `P(4)\nc", "\na =  <3> ;\nb =  <4> \nc"},
      {"blank lines", p + "`P(5)\n\n\n  x", "\n <5> \n\n\n  x"},
      {"a comment over lines", p + "`P(6) /* a\nb */\nx", "\n <6>  \n\nx"},
      {"a use at the end of the text", p + "`P(7)", "\n <7> "},
      {"blanks at the end of the text", p + "`P(8) \n", "\n <8>  \n"},
      {"one use after another", p + "`P(1)\n`P(2)\n", "\n <1> \n <2> \n"},
      {"a use without a list keeps what follows", "`define N n\n`N // c\n  x", "\n n  \n  x"},
      {"a use inside a definition's body", p + "`define B `P(1) // c\\\n + `P(2)\n`B\nx",
       "\n\n\n  <1>   +  <2>  \nx"},
      {"a use inside a nested expansion", p + "`define C `P(1)\t+\n`define D [`C]\n`D\nx",
       "\n\n\n [  <1> \t+ ] \nx"},
      {"a use inside a list", p + "`P(`P(1) /* c */ )\nx", "\n < <1>   > \nx"},
  });
}

// The white space after a use maps to its place in the file, and the use keeps its expansion entry.
TEST(MacroExpansion, WhiteSpaceAfterAUseKeepsItsOrigin) {
  const std::string text = "`define P(x) <x>\nw `P(1) // c\n  y;\n";
  Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  const PreprocessedText& pp = r.value().text;
  ASSERT_EQ(pp.text(), "\nw  <1>  \n  y;\n");
  const size_t lf = pp.text().find('\n', 2);
  EXPECT_EQ(pp.origin(lf)->offset, text.find('\n', text.find("// c")));
  EXPECT_EQ(pp.origin(lf - 1)->offset, text.find(") // c") + 1);
  EXPECT_EQ(pp.origin(pp.text().find('y'))->offset, text.find('y'));
  ASSERT_EQ(pp.expansions().size(), 1u);
  EXPECT_EQ(pp.expansions()[0].range, Range(3, 8));
  EXPECT_EQ(pp.origin(3)->offset, text.find("`P"));
}

// Uses inside a macro body, read again once the body is substituted: the shapes of a use (actuals,
// white space and comments around its list, no list), and the text that is not only plain text and uses.
TEST(MacroExpansion, UsesInsideAnExpansion) {
  const std::string p = "`define P(a, b = 0) <a|b>\n";
  const std::string n = "`define N n\n";
  check_cases({
      {"blanks after ( and , are not part of the actuals", p + "`define B `P( 1 ,  2 )\n`B",
       "\n\n  <1 |2 >  "},
      {"white space after ) stays, its comment goes", p + "`define B `P(1) /* c */ + `P(2)  // d\nx `B y",
       "\n\nx   <1|0>   +  <2|0>     y"},
      {"a comment after ( is white space", p + "`define B `P( /* c */ 1)\n`B", "\n\n  <1|0>  "},
      {"a comment and ( after the name", p + "`define B `P /* c */ (3)\n`B", "\n\n  <3|0>  "},
      {"empty actuals", p + "`define B `P(,)\n`B", "\n\n  <|0>  "},
      {"actuals with groups and strings", p + "`define B `P(f(a, b), \"x,y\")\n`B",
       "\n\n  <f(a, b)|\"x,y\">  "},
      {"no formals: the list is text with uses inside", n + "`define B `N(`N, 2)\n`B", "\n\n  n ( n , 2) "},
      {"a name with $ and a / after it", "`define A$b 3\n`define B `A$b/2\n`B", "\n\n  3 /2 "},
      {"a use at the very end", n + "`define B x`N\n`B", "\n\n x n  "},
      {"an escaped name", "`define \\q 4\n`define B `\\q + 1\n`B", "\n\n  4  + 1 "},
      {"a conditional", "`define B `ifdef B 1 `else 0 `endif\n`B", "\n  1   "},
      {"the line of an expansion", "`define B `__LINE__ x\n\n`B", "\n\n 3 x "},
      {"a list never closed", p + "`define B `P(1\n`B",
       "error: Preprocess error: unterminated argument list of macro P, started at t.sv:3:1 @41"},
      {"a missing actual", "`define M(a) a\n`define B `M\n`B",
       "error: Define argument not found: a (macro M is used without arguments: formal a has no value and no "
       "default) @28"},
      {"an unknown macro", "`define B `Q(1)\n`B",
       "error: Define text not found: Q (macro Q is not defined) @16"},
      {"a block comment never closed", "`define B a /* b\n`B",
       "error: Preprocess error: unterminated block comment @17"},
      {"a reserved word that names a directive as the name", "`define B `else\n`B",
       "error: Preprocess error: `else without `ifdef or `ifndef @16"},
  });
}

// Each use in an expansion keeps its entry, one inside the list after a macro without formals too (that
// list is text of its own): by its range in the text, its name and where its definition starts.
TEST(MacroExpansion, UsesInsideAnExpansionKeepTheirEntries) {
  const std::string defs = "`define N n\n`define M m\n`define P(a) <a>\n";
  const std::vector<Case> cases = {
      {"a use in the list after a macro without formals", "`define B `N(`M)\n`B",
       "  n ( m ) |0-10 B 50|1-4 N 9|5-8 M 21"},
      {"uses in the list and after it", "`define B `N(`P(`M), `M) `M\n`B",
       "  n ( < m > ,  m )  m  |0-23 B 50|1-4 N 9|5-12 P 36|7-10 M 21|14-17 M 21|19-22 M 21"},
      {"a use in an actual", "`define B `P(`M)\n`B", "  < m >  |0-9 B 50|1-8 P 36|3-6 M 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = defs + c.text;
    Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
    ASSERT_TRUE(r.ok()) << to_string(r.error());
    const PreprocessedText& pp = r.value().text;
    const size_t from = pp.text().rfind('\n') + 1;
    std::string got(pp.text().substr(from));
    for (const ExpansionEntry& e : pp.expansions()) {
      got += "|" + std::to_string(e.range.begin() - from) + "-" + std::to_string(e.range.end() - from) + " " +
             e.name + " " + std::to_string(e.definition_offset);
    }
    EXPECT_EQ(got, c.expected);
  }
}

// A use inside an expansion puts its text and entries straight into those of the expansion around it,
// and works on its table in place; a use in a file's text is expanded on its own and moved in. The two
// must agree: the body of X gives the same text and the same entries inside it (by offsets from its
// start) used in the file and used inside W. Each case names what its body holds.
TEST(MacroExpansion, AUseInsideAnExpansionGivesWhatAUseInAFileGives) {
  const std::string defs =
      "`define P(a, b = 0) <a|b>\n`define N n\n`define S(x) `\"x: `P(x)`\"\n`define C(a, b) a``_``b\n"
      "`define M(y) [y] /* c */ `N\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"nested uses with arguments", "`P(`P(1, `N), `M(2)) `P(, `M(`N))"},
      {"pastes", "`C(w, `N) `C(`P(1), v)x"},
      {"`\" strings", "`S(3) + `S(`N) `\"`N`\""},
      {"a directive and a use over two lines", "`ifdef N `P(1, \\\n 2) `else 0 `endif `N"},
      {"comments between uses", "/* a */`N/* b */`M(`N)/* c */ `N"},
      {"a use without arguments after ones with", "`P(1, 2) `N `M(3) `N `P(4)"},
  };
  // The text of an entry of X and the entries inside it, by offsets from its start.
  const auto inside = [](const PreprocessedText& pp, const ExpansionEntry& x) {
    std::string got(pp.text().substr(x.range.begin(), x.range.end() - x.range.begin()));
    for (const ExpansionEntry& e : pp.expansions()) {
      if (&e == &x || e.range.begin() < x.range.begin() || e.range.end() > x.range.end()) continue;
      got += "|" + std::to_string(e.range.begin() - x.range.begin()) + "-" +
             std::to_string(e.range.end() - x.range.begin()) + " " + e.name + " " +
             std::to_string(e.definition_offset);
    }
    return got;
  };
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    const std::string text = defs + "`define X " + body + "\n`define W ( `X)\n`X\n`W\n";
    Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
    ASSERT_TRUE(r.ok()) << to_string(r.error());
    const PreprocessedText& pp = r.value().text;
    std::vector<const ExpansionEntry*> xs;
    for (const ExpansionEntry& e : pp.expansions()) {
      if (e.name == "X") xs.push_back(&e);
    }
    ASSERT_EQ(xs.size(), 2u);
    if (xs[0]->range.begin() > xs[1]->range.begin()) std::swap(xs[0], xs[1]);
    const std::string alone = inside(pp, *xs[0]);
    EXPECT_NE(alone.find('|'), std::string::npos) << alone;  // the body holds uses
    EXPECT_EQ(inside(pp, *xs[1]), alone);
  }
}

TEST(MacroExpansion, SplitText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_text("ab+c_1"), (V{"", "ab", "+", "c_1"}));
  EXPECT_EQ(split_text("(x)"), (V{"(", "x", ")"}));
  EXPECT_EQ(split_text(""), (V{""}));
  EXPECT_EQ(split_text("a``b"), (V{"", "a", "``", "b"}));
  // Non-ASCII letters are other characters.
  EXPECT_EQ(split_text("x\xce\xb1\xce\xb2y"), (V{"", "x", "\xce\xb1\xce\xb2", "y"}));
}

TEST(MacroExpansion, ResolveAUseOfTheTree) {
  const std::string text = "`F(1)\n";
  parser::PResult<PreprocessorText> tree = parser::pp_parser(parser::Span::of(text));
  ASSERT_TRUE(tree.ok());
  const TextMacroUsage* usage = nullptr;
  Iter it{RefNode(tree.node())};
  while (Opt<RefNode> n = it.next()) {
    if ((usage = n->get_if<TextMacroUsage>())) break;
  }
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(identifier(RefNode(*usage), text), "F");

  Defines d;
  d.emplace("F", Define{"F", {{"a", std::nullopt}}, DefineText{" a+a", {"def.sv", Range(10, 14)}}});
  Expected<Expansion> r = resolve_text_macro_usage(*usage, text, "t.sv", d, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  EXPECT_EQ(r.value().text, " 1+1 ");
  // The expansion stands for the use, without the line feed its ")" holds.
  EXPECT_EQ(r.value().origin_path, "t.sv");
  EXPECT_TRUE(r.value().origin_range.begin() == 0 && r.value().origin_range.end() == 5);
  EXPECT_EQ(r.value().defines.size(), 1u);
}

TEST(PreprocessErrors, EveryKindWhereItArises) {
  const Defines pre = defined({"EMPTY"});
  check_cases(
      {
          {"not defined", "x `nope y", "error: Define text not found: nope (macro nope is not defined) @2"},
          {"defined without definition", "`EMPTY",
           "error: Define text not found: EMPTY (macro EMPTY is defined without a text to expand) @0"},
          {"missing argument", "`define M(a, b) a+b\n`M(1)",
           "error: Define argument not found: b (too few arguments to macro M: formal b has no value and no "
           "default) @20"},
          {"the first missing argument", "`define M(a, b, c) a\n`M",
           "error: Define argument not found: a (macro M is used without arguments: formal a has no value "
           "and "
           "no default) @21"},
          {"argument before body", "`define BA(x)\n`BA",
           "error: Define argument not found: x (macro BA is used without arguments: formal x has no value "
           "and "
           "no default) @14"},
          {"a lone backtick", "`",
           "error: Preprocess error: a backtick without a directive or macro name @0"},
          {"unterminated block comment", "x /* y", "error: Preprocess error: unterminated block comment @2"},
          {"reserved word after a backtick", "ab `else",
           "error: Preprocess error: `else without `ifdef or `ifndef @3"},
          // Inside an expansion the error stands at the use in the file.
          {"parse failure of an expansion", "`define BAD `1\nxx `BAD",
           "error: Preprocess error: a backtick without a directive or macro name @18"},
          {"parse failure in the list after a macro without formals", "`define N n\n`N(`1)",
           "error: Preprocess error: a backtick without a directive or macro name @15"},
          {"nested expansion, outermost use", "`define IN `1\n`define OUT `IN\nx`OUT",
           "error: Preprocess error: a backtick without a directive or macro name @31"},
      },
      pre);
  Expected<Preprocessed> r = preprocess_str("`nope", "t.sv", {}, {});
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().kind().is<ErrorKind::DefineNotFound>());
  EXPECT_EQ(r.error().kind().get_if<ErrorKind::DefineNotFound>()->name, "nope");
  r = preprocess_str("`EMPTY", "t.sv", pre, {});
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().kind().is<ErrorKind::DefineTextNotFound>());
  EXPECT_EQ(r.error().kind().get_if<ErrorKind::DefineTextNotFound>()->name, "EMPTY");
}

// A comment in an actual is white space: it neither separates nor nests, and its text is not bound.
TEST(MacroExpansion, CommentsInsideActuals) {
  const std::string p = "`define P(a, b = 0) <a|b>\n";
  const std::string s = "`define S(x) `\"x`\"\n";
  check_cases({
      {"a comma in a block comment", p + "`P(x /* , */ y)", "\n <x  y|0> "},
      {"a parenthesis in a block comment", p + "`P(x, a /* ( */ |-> b)", "\n <x|a  |-> b> "},
      {"a closing parenthesis in a group's comment", p + "`P((x /* ) */), y)", "\n <(x )|y> "},
      {"a line comment over lines",
       "`define CHECK(n, p) n: assert property (p);\n`CHECK(n, a |-> b // wait, then check\n  ##1 c)",
       "\n n: assert property (a |-> b \n  ##1 c); "},
      {"a line comment's comma and parenthesis", p + "`P(n, a |-> b // wait, then ) check\n)",
       "\n <n|a |-> b \n> "},
      {"a comment alone takes the default", p + "`P(1, /* none */)", "\n <1|0> "},
      {"a comment does not reach a string", s + "`S(a /* b */ c)", "\n \"a c\" "},
      {"a comment in a string literal is text", "`define L(x) x\n`L(\"/* , */\")", "\n \"/* , */\" "},
  });
}

// `define M(a, b=): an equals sign with nothing after it is an empty default.
TEST(MacroExpansion, EmptyDefault) {
  const std::string m = "`define M(a, b=) [a|b]\n";
  check_cases({
      {"left out", m + "`M(1)", "\n [1|] "},
      {"left empty", m + "`M(1,)", "\n [1|] "},
      {"given", m + "`M(1, 2)", "\n [1|2] "},
      {"first of two", "`define N(a=, b) [a|b]\n`N(, 2)", "\n [|2] "},
      {"blanks after the equals sign", "`define N(a, b= ) [a|b]\n`N(1)", "\n [1|] "},
  });
  Expected<Preprocessed> r = preprocess_str(m, "t.sv", {}, {});
  ASSERT_TRUE(r.ok());
  using Args = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(r.value().defines.at("M")->arguments, (Args{{"a", std::nullopt}, {"b", ""}}));
}

// A stringified actual keeps each run of white space, line feeds included, as one blank, so that a
// string made of an argument over lines is one string through any number of macro levels.
TEST(MacroExpansion, StringifiedArgumentsOverLines) {
  const std::string s = "`define S(x) `\"x`\"\n";
  const std::string levels =
      "`define CHECK(c) if (!(c)) $error(`\"c`\");\n"
      "`define RAND_WITH(v, c) `CHECK(v.randomize() with {c})\n"
      "`define TRY(v, c) `RAND_WITH(v, c)\n";
  check_cases({
      {"a line feed", s + "`S(a\nb)", "\n \"a b\" "},
      {"blanks and tabs", s + "`S(a  \t b)", "\n \"a b\" "},
      {"a line feed with blanks around it", s + "`S(a >\n   0;)", "\n \"a > 0;\" "},
      {"a string literal keeps its blanks", s + "`S(\"a  b\"  c)", "\n \"\\\"a  b\\\" c\" "},
      {"outside a string the line feed stays", "`define L(x) x\n`L(a\nb)", "\n a\nb "},
      {"three levels", levels + "`TRY(x, x >\n  0;)",
       "\n\n\n   if (!(x.randomize() with {x >\n  0;})) $error(\"x.randomize() with {x > 0;}\");   "},
  });
}

// Reserved words name macros and formals: the macro names are a name space of their own. The reserved
// words that name directives ("include", "else") stay directives.
TEST(MacroExpansion, ReservedWordsAsMacroNames) {
  check_cases({
      {"a macro named by a reserved word", "`define assert(e) if (!(e)) $stop\n`assert(x);",
       "\n if (!(x)) $stop ;"},
      {"a formal named by a reserved word", "`define M(var) var + 1\n`M(2)", "\n 2 + 1 "},
      {"ifdef and undef of a reserved name",
       "`define begin\n`ifdef begin y `endif `undef begin`ifdef begin n `endif", "\n y   "},
      {"a stray backtick does not take the reserved word after it", "x ` begin",
       "error: Preprocess error: a backtick without a directive or macro name @2"},
      {"include stays a directive", "`define include 1",
       "error: Preprocess error: `define needs a macro name @0"},
      {"else stays a directive", "`else", "error: Preprocess error: `else without `ifdef or `ifndef @0"},
  });
}

// Directives in a macro body, on lines that its continuations join, act as if written at the use.
TEST(MacroExpansion, DirectivesInsideABody) {
  const std::string guard =
      "`define GUARD(n) \\\n"
      "`ifndef n``_DONE \\\n"
      "`define n``_DONE \\\n"
      "n \\\n"
      "`endif\n";
  check_cases({
      {"ifndef, define and endif", guard + "`GUARD(a) `GUARD(a) `GUARD(b)",
       "\n\n\n\n\n     a                 b   "},
      {"the definition made holds its own line only", guard + "`GUARD(a)`a_DONE", "\n\n\n\n\n     a     "},
      {"ifdef and else",
       "`define W(x) \\\n`ifdef x \\\nyes \\\n`else \\\nno \\\n`endif\n`define D\n`W(D) `W(E)",
       "\n\n\n\n\n\n\n    yes              no   "},
      {"a body of one line with a conditional", "`define B `ifdef B 1 `else 0 `endif\n`B", "\n  1   "},
      {"words on lines of their own", "`define K `ifdef NO \\\nno `else \\\na\\\nb \\\n`endif\n`K",
       "\n\n\n\n\n     a b   "},
  });
}

// A double backtick written in an actual pastes the texts around it.
TEST(MacroExpansion, PastingInAnActual) {
  check_cases({
      {"in an actual", "`define M(x) x\n`M(a``b)", "\n ab "},
      {"next to a formal", "`define M(x, y) x``y\n`M(a``b, c)", "\n abc "},
      {"through a second level", "`define I(x) [x]\n`define O(x) `I(x)\n`O(p``q)", "\n\n  [pq]  "},
      {"in a string literal it stays", "`define M(x) x\n`M(\"a``b\")", "\n \"a``b\" "},
  });
}

// Inside a `" string a macro that is not defined stays as written; elsewhere it is an error.
TEST(MacroExpansion, UndefinedMacroInsideAString) {
  const std::string s = "`define S(x) `\"x`\"\n";
  check_cases({
      {"stringified", s + "`S(`UNDEFINED)", "\n \"`UNDEFINED\" "},
      {"with its arguments", s + "`S(`U(1, 2) end)", "\n \"`U(1, 2) end\" "},
      {"beside a defined one", "`define D d\n" + s + "`S(`D `U)", "\n\n \"d `U\" "},
      {"elsewhere an error", s + "`S(x) `UNDEFINED",
       "error: Define text not found: UNDEFINED (macro UNDEFINED is not defined) @25"},
      {"in an actual not stringified", "`define L(x) x\n`L(`UNDEFINED)",
       "error: Define text not found: UNDEFINED (macro UNDEFINED is not defined) @15"},
  });
}

// The coverage control constants are predefined; a definition of the same name replaces one.
TEST(MacroExpansion, PredefinedCoverageMacros) {
  const std::pair<std::string, std::string> values[] = {
      {"SV_COV_START", "0"},      {"SV_COV_STOP", "1"},       {"SV_COV_RESET", "2"},
      {"SV_COV_CHECK", "3"},      {"SV_COV_MODULE", "10"},    {"SV_COV_HIER", "11"},
      {"SV_COV_ASSERTION", "20"}, {"SV_COV_FSM_STATE", "21"}, {"SV_COV_STATEMENT", "22"},
      {"SV_COV_TOGGLE", "23"},    {"SV_COV_OVERFLOW", "-2"},  {"SV_COV_ERROR", "-1"},
      {"SV_COV_NOCOV", "0"},      {"SV_COV_OK", "1"},         {"SV_COV_PARTIAL", "2"}};
  for (const auto& [name, value] : values) EXPECT_EQ(run("`" + name), value + " ") << name;
  check_cases({
      {"defined for ifdef", "`ifdef SV_COV_OK y `endif", " y "},
      {"replaced by a definition", "`define SV_COV_OK 7\n`SV_COV_OK", "\n 7 "},
      {"the name in a use of $coverage_control",
       "x = $coverage_control(`SV_COV_START, `SV_COV_TOGGLE, `SV_COV_HIER, m);",
       "x = $coverage_control(0 , 23 , 11 , m);"},
  });
  // They are not entries of the table a text leaves.
  Expected<Preprocessed> r = preprocess_str("", "t.sv", {}, {});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().defines.empty());
}

TEST(MacroExpansion, EmptyActualsTakeTheDefaults) {
  // An empty actual argument is an empty text: it takes its formal's default when there is one.
  const std::string def = "`define D(x = 1, y = 2) [x|y]\n";
  const std::pair<std::string, std::string> uses[] = {{"`D(,5)", "[1|5]"},
                                                      {"`D(5,)", "[5|2]"},
                                                      {"`D()", "[1|2]"},
                                                      {"`D( ,\t)", "[1|2]"},
                                                      {"`D(3,4)", "[3|4]"}};
  for (const auto& [use, expansion] : uses) EXPECT_EQ(run(def + use), "\n " + expansion + " ") << use;
  EXPECT_EQ(run("`define E(x = 1, y) x-y\n`E(,2)"), "\n 1-2 ");
  EXPECT_EQ(run("`define F(x, y) <x|y>\n`F(,)"), "\n <|> ");
  EXPECT_EQ(run("`define G(x, y) x\n`G()"),
            "error: Define argument not found: y (too few arguments to macro G: formal y has no value and no "
            "default) @18");
}

TEST(PreprocessOrigins, ExpansionMapsIntoItsUse) {
  const std::string text = "`define LONG abcdefghijklmnopqrstuvwxyz\nx `LONG y\n`LONG";
  Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  const PreprocessedText& pp = r.value().text;
  const std::string expansion = " abcdefghijklmnopqrstuvwxyz ";
  EXPECT_EQ(pp.text(), "\nx " + expansion + " y\n" + expansion);
  const std::vector<uint64_t> uses = {text.find("`LONG y"), text.rfind("`LONG")};
  const std::vector<uint64_t> starts = {3, pp.text().size() - expansion.size()};
  for (size_t u = 0; u < uses.size(); ++u) {
    for (uint64_t k = 0; k < expansion.size(); ++k) {
      const std::optional<Origin> o = pp.origin(starts[u] + k);
      ASSERT_TRUE(o);
      EXPECT_EQ(o->path, "t.sv");
      EXPECT_GE(o->offset, uses[u]);
      EXPECT_LT(o->offset, uses[u] + 5) << "byte " << k << " of use " << u;
    }
  }
  // Plain text keeps its own offsets; nothing lies past the end.
  EXPECT_EQ(pp.origin(1)->offset, text.find("x `LONG"));
  EXPECT_FALSE(pp.origin(pp.text().size()));
  EXPECT_FALSE(pp.origin(UINT64_MAX));
}

// The line that holds `marker` in `text`, counted from 1.
size_t line_of(std::string_view text, std::string_view marker) {
  const std::string_view before = text.substr(0, text.find(marker));
  return 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
}

// Every directive gives back the white space its line ends with (its comments dropped) and every line
// it removes as a line feed, so the text after it stands on its line of the source: at the top of a
// file, inside a group that is taken, inside one that is not and in the else group after one.
TEST(PreprocessLines, EveryDirectiveKeepsTheLinesOfTheSource) {
  const std::vector<std::string> directives = {
      "`undef X",
      "`undefineall",
      "`resetall",
      "`timescale 1ns/1ps",
      "`timescale 1 ns / 10 ps",
      "`default_nettype none",
      "`celldefine",
      "`endcelldefine",
      "`unconnected_drive pull1",
      "`nounconnected_drive",
      "`pragma p a = 1, b",
      "`line 3 \"a.sv\" 1",
      "`define D 1",
      "`define D 1 \\\n  2 \\\n  3",
      "`define F(a,\n  b) a",
      "`__LINE__",
      "`ifdef T\n`endif",
      "`ifdef N\ny\n`elsif T\nz\n`else\nw\n`endif",
      "`ifndef T\n`timescale 1ns/1ps\n`else\n`resetall\n`endif",
      "`begin_keywords \"1800-2017\"",
  };
  const std::vector<std::string> endings = {"\n", " // c\n", "\t/* c */\n", "\n\n\n", " /* a\nb */ \n"};
  const std::vector<std::pair<std::string, std::string>> places = {
      {"", ""},
      {"`ifdef T\n", "`endif\n"},
      {"`ifdef N\n", "`endif\n"},
      {"`ifdef N\n`else\n", "`endif\n"},
  };
  Defines defines;
  defines.emplace("T", std::nullopt);
  for (const std::string& d : directives) {
    for (const std::string& ending : endings) {
      for (const auto& [open, close] : places) {
        const std::string text = "a\n" + open + d + ending + "@in\n" + close + "@end\n";
        SCOPED_TRACE(text);
        Expected<Preprocessed> r = preprocess_str(text, "t.sv", defines, {});
        ASSERT_TRUE(r.ok()) << to_string(r.error());
        const PreprocessedText& pp = r.value().text;
        const std::string_view out = pp.text();
        // A keywords directive is copied whole, for the parse that reads it again.
        const bool copied = d.starts_with("`begin_keywords");
        // A comment's line feeds stay, as everywhere, whether it is removed or copied, in a group taken
        // or not.
        const bool taken = open != "`ifdef N\n";
        EXPECT_EQ(line_of(out, "@end"), line_of(text, "@end"));
        if (!copied) {
          EXPECT_EQ(out.find("c */"), std::string_view::npos);
          EXPECT_EQ(out.find("//"), std::string_view::npos);
        }
        if (taken) {
          EXPECT_EQ(line_of(out, "@in"), line_of(text, "@in"));
        }
        // Each line feed comes from a line feed of the source, in its place.
        for (size_t k = out.find('\n'); k != std::string_view::npos; k = out.find('\n', k + 1)) {
          const std::optional<Origin> o = pp.origin(k);
          ASSERT_TRUE(o);
          if (o->path == "t.sv") {
            EXPECT_EQ(text[o->offset], '\n') << k;
          }
        }
      }
    }
  }
}

// What a directive leaves of its white space, exactly, in a file, at the end of the text and in an
// expansion.
TEST(PreprocessLines, WhiteSpaceAfterADirective) {
  check_cases({
      {"a line feed", "`resetall\nx", "\nx"},
      {"blanks and a line comment", "`undef X  // c\nx", "  \nx"},
      {"a block comment in the line", "`timescale 1ns/1ps /* c */ // d\nx", "  \nx"},
      {"blank lines", "`celldefine\n\n\nx", "\n\n\nx"},
      {"at the end of the text", "`default_nettype wire", ""},
      {"blanks at the end of the text", "`default_nettype wire \n", " \n"},
      {"a directive inside a line", "a `resetall b", "a  b"},
      {"each line of a conditional", "`ifdef X // c\na\n`else // d\nb\n`endif // e\nx", " \n\n \nb\n \nx"},
      {"a definition's continued lines", "`define A 1 \\\n 2\nx `A", "\n\nx  1  2 "},
      {"a position directive drops its comment", "`__LINE__ // c\nx", "1 \nx"},
      {"a directive in an expansion", "`define T `timescale 1ns/1ps /* z */\n`T x", "\n    x"},
      {"a conditional in an expansion", "`define B `ifdef B 1 `else 0 `endif\n`B", "\n  1   "},
  });
}

// A removed block comment keeps its line feeds wherever it stands, each mapped to its place in the file,
// so the text after it stays on its line of the source; inside an expansion they stand for the use.
TEST(PreprocessLines, BlockCommentsKeepTheirLineFeeds) {
  const std::string p = "`define P(x) [x]\n";
  struct LineCase {
    const char* name;
    std::string text;
    std::string expected;
    bool in_file;  // every line feed of the text is one of the file's, in its place
  };
  const std::vector<LineCase> cases = {
      {"on one line", "a /* b */ c", "a  c", true},
      {"at the top, two lines", "/* a\nb */\n@", "\n\n@", true},
      {"at the top, several lines", "/* a\nb\nc\n*/@", "\n\n\n@", true},
      {"between tokens", "a /* b\n\nc */ @", "a \n\n @", true},
      {"one after another", "/* a\n*/ /* b\n*/@", "\n \n@", true},
      {"after a directive", "`resetall /* a\nb */ @", " \n @", true},
      {"between the tokens of a directive", "`undef /* a\nb */ X\n@", "\n\n@", true},
      {"a line break between the tokens of a directive", "`timescale 1ns\n / 1ps\n@", "\n\n@", true},
      {"between the tokens of each line of a conditional",
       "`ifdef /* a\nb */ N\n`elsif /* c\n*/ M\n`else /* d\n*/\n@\n`endif", "\n\n\n\n \n\n@\n", true},
      {"after a position directive", "`__LINE__ /* a\nb */ `__LINE__", "1 \n 2", true},
      {"after the line of a conditional taken", "`ifndef N /* a\nb */\n@\n`endif", " \n\n@\n", true},
      {"in a group not taken", "`ifdef N\nx /* a\nb */\n`endif\n@", "\n\n\n\n@", true},
      {"held by the name of a conditional not taken", "`ifdef N\n/* a\nb */\n`endif\n@", "\n\n\n\n@", true},
      {"after a use's list", p + "`P(1) /* a\nb */ @", "\n [1]  \n @", false},
      {"after a use without a list", "`define N n\n`N /* a\nb */ @", "\n n  \n @", false},
      {"in an actual", p + "`P(1 /* a\nb */)\n@", "\n [1 \n] \n@", false},
      {"in an actual used twice, as a line feed of its text", "`define T(x) x x\n`T(1 /* a\n*/)",
       "\n 1 \n 1 \n ", false},
      {"in a body over continued lines, which its expansion joins", "`define D a /* b \\\nc */ d\n`D @",
       "\n\n a  d  @", false},
      {"in a body, scanned", "`define E `P(1) /* a \\\nb */ + 2\n" + p + "`E", "\n\n\n  [1]   + 2 ", false},
      {"in a nested body, parsed", "`define F `ifdef F 1 `endif /* a \\\nb */\n`F @", "\n\n  1    @", false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expected<Preprocessed> r = preprocess_str(c.text, "t.sv", {}, {});
    ASSERT_TRUE(r.ok()) << to_string(r.error());
    const PreprocessedText& pp = r.value().text;
    EXPECT_EQ(pp.text(), c.expected);
    if (c.text.find('@') != std::string::npos) {
      EXPECT_EQ(line_of(pp.text(), "@"), line_of(c.text, "@"));
    }
    for (size_t k = pp.text().find('\n'); c.in_file && k != std::string_view::npos;
         k = pp.text().find('\n', k + 1)) {
      EXPECT_EQ(c.text[pp.origin(k)->offset], '\n') << k;
    }
  }
}

// A comment is white space: one that leaves no line feed and stands between two words gives one blank,
// wherever it stands, so that the words stay apart ("module/**/m" is no "modulem"). In a file the blank
// maps to the comment's first byte. Where white space stands beside the comment already, it gives nothing.
TEST(PreprocessLines, ACommentBetweenTwoWordsKeepsThemApart) {
  struct SeparatorCase {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string id = "`define ID(x) x\n";
  const std::vector<SeparatorCase> cases = {
      {"a block comment between two words", "module/**/m;", "module m;"},
      {"a block comment with a blank beside it", "a /* b */c d/**/ e", "a c d e"},
      {"several in a row", "a/**//* b */c", "a c"},
      {"a block comment over lines gives its line feed only", "a/*\n*/b", "a\nb"},
      {"at the start of the file", "/* head */module m;", "module m;"},
      {"at the end of the file", "endmodule/* tail */", "endmodule "},
      {"a line comment at the end of a line", "a// c\nb", "a\nb"},
      {"after a directive's last token", "`__LINE__/**/x", "1 x"},
      {"after a use's list", id + "`ID(1)/**/x", "\n 1 x"},
      {"inside an actual", id + "`ID(p/**/q)", "\n p q "},
      {"inside a stringified actual", "`define S(x) `\"x`\"\n`S(p/**/q)", "\n \"p q\" "},
      {"in a body", "`define B a/**/b\n`B", "\n a b "},
      {"in a body with a use", id + "`define C `ID(a)/**/b\n`C", "\n\n  a b "},
      {"a line comment in a body before a continuation", "`define L a// c\\\nb\n`L", "\n\n a b "},
      {"a block comment in a `\" string stays text", "`define Q `\"a/**/b`\"\n`Q", "\n \"a/**/b\" "},
  };
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expected<Preprocessed> r = preprocess_str(c.text, "t.sv", {}, {});
    ASSERT_TRUE(r.ok()) << to_string(r.error());
    const PreprocessedText& pp = r.value().text;
    EXPECT_EQ(pp.text(), c.expected);
    // A blank of the text outside an expansion that no blank of the file gave stands for a comment, or is
    // the blank after a use's expansion.
    for (size_t k = 0; k < pp.text().size(); ++k) {
      if (pp.text()[k] != ' ' || pp.copied_from(k) || !pp.expansions_at(k).empty()) continue;
      const uint64_t at = pp.origin(k)->offset;
      EXPECT_TRUE(c.text.substr(at, 2) == "/*" || c.text[at] == '`') << "byte " << k << " from " << at;
    }
    EXPECT_EQ(pp.rebuild(0), c.text);
  }
}

// A carriage return alone ends a line, as a line feed and the two together do; a byte-order mark before
// a file's text is dropped; form feed and vertical tab are white space.
TEST(PreprocessLines, LineEndsByteOrderMarksAndOtherBlanks) {
  check_cases({
      {"a lone carriage return ends a line comment", "a // c\rb", "a \rb"},
      {"a carriage return and a line feed end one", "a // c\r\nb", "a \r\nb"},
      {"lone carriage returns count as lines", "a\r\r`__LINE__", "a\r\r3"},
      {"and the two together as one line", "a\r\n\r\n`__LINE__", "a\r\n\r\n3"},
      {"a block comment keeps its lone carriage returns", "/* a\rb\rc */@", "\r\r@"},
      {"and of a carriage return and line feed the line feed", "/* a\r\nb */@", "\n@"},
      {"a definition ends at a lone carriage return", "`define X 1\rx `X", "\rx  1 "},
      {"but not at one before a line feed", "`define X 1\r\nx `X", "\nx  1\r "},
      {"a group not taken keeps its line ends", "`ifdef N\rx\r`endif\r`__LINE__", "\r\r\r4"},
      {"a byte-order mark goes",
       "\xEF\xBB\xBF"
       "a `__LINE__",
       "a 1"},
      {"a byte-order mark before a directive", "\xEF\xBB\xBF`define X 1\n`X", "\n 1 "},
      {"a byte-order mark elsewhere stays", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"form feed and vertical tab in a directive", "`define\fX\v1\n`X", "\n\v1 "},
  });
  // Offsets stay those of the file, the mark counted.
  Expected<Preprocessed> r = preprocess_str(
      "\xEF\xBB\xBF"
      "ab",
      "t.sv", {}, {});
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.value().text.origin(0));
  EXPECT_EQ(r.value().text.origin(0)->offset, 3u);
}

TEST(PreprocessPositions, FileAndLine) {
  check_cases({
      {"line of the use", "a\n\n`__LINE__;", "a\n\n3;"},
      {"file as a string literal", "`__FILE__ `__LINE__\nx", "\"t.sv\" 1\nx"},
      {"line inside a macro is that of the use", "`define L `__LINE__\n\n  `L", "\n\n   3 "},
      {"file inside a macro", "`define F `__FILE__\n`F", "\n \"t.sv\" "},
  });
  EXPECT_EQ(run("`__FILE__", {}, {}, "a\"b\\c.sv"), "\"a\\\"b\\\\c.sv\"");
  // The value maps into the directive.
  Expected<Preprocessed> r = preprocess_str("x `__FILE__", "a-long-name.sv", {}, {});
  ASSERT_TRUE(r.ok());
  for (uint64_t k = 2; k < r.value().text.text().size(); ++k) {
    EXPECT_LT(r.value().text.origin(k)->offset, 11u) << k;
  }
}

// The number of a line directive may be given by `__LINE__ or a macro; the directive leaves no text.
TEST(PreprocessPositions, LineDirectiveNumberByAMacro) {
  check_cases({
      {"a number", "`line 3 \"f.v\" 0\nx", "\nx"},
      {"`__LINE__", "`line `__LINE__ \"f.v\" 0\nx", "\nx"},
      {"a macro", "`define L 7\n`line `L \"f.v\" 1\nx", "\n\nx"},
      {"a macro not defined", "`line `L \"f.v\" 1\nx",
       "error: Define text not found: L (macro L is not defined) @6"},
      {"in an expansion", "`define E `line `__LINE__ \"f.v\" 0\n`E x", "\n   x"},
  });
}

// Encoded data after a protect pragma that announces it is no text: it leaves its line feeds only.
TEST(PreprocessProtected, EnvelopesGiveNoText) {
  const std::string data = "A`b\"c//d/*e\n=`endif(\n";
  check_cases({
      {"begin_protected up to end_protected",
       "module m;\n`pragma protect begin_protected\n`pragma protect key_block\n" + data +
           "`pragma protect data_block\n" + data + "`pragma protect end_protected\nendmodule\n",
       "module m;\n\n\n\n\n\n\n\n\nendmodule\n"},
      {"a key block up to the next protect pragma",
       "`pragma protect key_block\n" + data + "  `pragma protect data_block\n" + data +
           "`pragma protect end\nx",
       "\n\n\n\n\n\n\nx"},
      {"options on the pragma's line",
       "`pragma protect begin_protected, encoding = (enctype = \"base64\")\n" + data +
           "`pragma protect end_protected\nx",
       "\n\n\n\nx"},
      {"an envelope never closed runs to the end", "`pragma protect begin_protected\n" + data, "\n\n\n"},
      {"protect begin leaves its text", "`pragma protect begin\nwire w;\n`pragma protect end\n",
       "\nwire w;\n\n"},
      {"other pragmas leave their lines", "`pragma once\n`pragma protect author = \"a\"\nx", "\n\nx"},
  });
  // The data keeps its place: what follows maps to its own line of the source.
  const std::string text = "`pragma protect data_block\n" + data + "`pragma protect end_protected\n@";
  Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  EXPECT_EQ(r.value().text.origin(r.value().text.text().find('@'))->offset, text.find('@'));
}

// `resetall is an error inside a design element, and not elsewhere.
TEST(PreprocessErrors, ResetallInsideADesignElement) {
  const std::string in_module =
      "error: Preprocess error: `resetall inside a design element: it may stand only outside one @10";
  check_cases({
      {"inside a module", "module m;\n`resetall\nendmodule\n", in_module},
      {"inside an interface", "interface i;\n`resetall\nendinterface",
       "error: Preprocess error: `resetall inside a design element: it may stand only outside one @13"},
      {"inside a package", "package p;\n`resetall\nendpackage",
       "error: Preprocess error: `resetall inside a design element: it may stand only outside one @11"},
      {"inside a nested module", "module m;\nmodule n; endmodule `resetall\nendmodule",
       "error: Preprocess error: `resetall inside a design element: it may stand only outside one @30"},
      {"through a macro", "`define R `resetall\nmodule m;\n`R\nendmodule",
       "error: Preprocess error: `resetall inside a design element: it may stand only outside one @30"},
      {"before and after", "`resetall\nmodule m;\nendmodule : m\n`resetall\nprogram p; endprogram\n`resetall",
       "\nmodule m;\nendmodule : m\n\nprogram p; endprogram\n"},
      {"after an attribute", "(* a *) module m; endmodule `resetall", "(* a *) module m; endmodule "},
      {"extern module, virtual interface and interface class open nothing",
       "extern module e(input a);\ninterface class c; endclass\nclass k; virtual interface v; "
       "endclass\n`resetall",
       "extern module e(input a);\ninterface class c; endclass\nclass k; virtual interface v; endclass\n"},
      {"a generic interface port opens nothing", "module m(interface i); endmodule\n`resetall",
       "module m(interface i); endmodule\n"},
      {"words in strings and escaped names", "string s = \"module\"; wire \\module ;\n`resetall",
       "string s = \"module\"; wire \\module ;\n"},
      {"a group not taken", "`ifdef X\nmodule m;\n`endif\n`resetall", "\n\n\n"},
  });
}

TEST(PreprocessKeywords, VersionsActWhereTheyStandAndDoNotLeak) {
  std::vector<int>& stack = parser::version_stack();
  const std::vector<int> before = stack;
  // Under 1364-1995 "logic" is no reserved word, so it can name a macro.
  const std::string text = "`begin_keywords \"1364-1995\"\n`define logic L\n`logic\n";
  EXPECT_EQ(run(text), "`begin_keywords \"1364-1995\"\n\n L \n");
  EXPECT_EQ(stack, before);  // the unclosed directive is for the main parse to meet
  EXPECT_EQ(run("`begin_keywords \"1800-2005\"\n`end_keywords x"),
            "`begin_keywords \"1800-2005\"\n`end_keywords x");
  EXPECT_EQ(stack, before);
  // The nested text of an expansion is parsed under the version in force at its use.
  EXPECT_EQ(run("`begin_keywords \"1364-1995\"\n`define logic L\n`define U `logic\n`U"),
            "`begin_keywords \"1364-1995\"\n\n\n  L  ");
  EXPECT_EQ(stack, before);
}

// Preprocesses `text` on the parse stack, as the entry functions do: expansions nested to the depth
// limit take more than a thread's default stack in the sanitizer build, whose frames are far larger.
Expected<Preprocessed> deep_preprocess(const std::string& text) {
  std::optional<Expected<Preprocessed>> r;
  run_on_large_stack([&] { r.emplace(preprocess_str(text, "t.sv", {}, {})); });
  return std::move(*r);
}

TEST(PreprocessBounds, SelfUseEndsInPreprocess) {
  const std::vector<std::string> texts = {
      "`define R `R\n`R",
      "`define R2 `R2 `R2\n`R2",
      "`define P `Q\n`define Q `P\nx `P",
      "`define A(x) `A(x)\n`A(1)",
  };
  for (const std::string& t : texts) {
    const auto start = std::chrono::steady_clock::now();
    Expected<Preprocessed> r = deep_preprocess(t);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok()) << t;
    EXPECT_EQ(r.error().kind().index(), kPreprocess) << t;
    EXPECT_LT(took, std::chrono::milliseconds(500)) << t;
  }
}

TEST(PreprocessBounds, NestingOfExactlyTheBound) {
  // M0 is one expansion deep; Mk adds one level.
  const auto chain = [](int top) {
    std::string t = "`define M0 x\n";
    for (int i = 1; i <= top; ++i)
      t += "`define M" + std::to_string(i) + " `M" + std::to_string(i - 1) + "\n";
    return t + "`M" + std::to_string(top);
  };
  Expected<Preprocessed> ok = deep_preprocess(chain(kMaxExpansionDepth - 1));
  ASSERT_TRUE(ok.ok()) << to_string(ok.error());
  EXPECT_NE(ok.value().text.text().find('x'), std::string_view::npos);
  Expected<Preprocessed> deep = deep_preprocess(chain(kMaxExpansionDepth));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().kind().index(), kPreprocess);
}

TEST(PreprocessBounds, ExpansionPast64MiB) {
  // Substitution: one actual of 1 MiB written 65 times.
  std::string body;
  for (int i = 0; i < 65; ++i) body += " a";
  const std::string big(size_t{1} << 20, 'y');
  Expected<Preprocessed> r = preprocess_str("`define S(a)" + body + "\n`S(" + big + ")", "t.sv", {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind().index(), kPreprocess);
  // The reason names the macro and the bound, the position is the use.
  const ErrorKind::Detail* d = r.error().kind().detail();
  ASSERT_TRUE(d && d->position);
  EXPECT_EQ(d->reason, "expansion of macro S exceeds the limit of 67108864 bytes of one expansion");
  EXPECT_EQ(d->position->offset, 12 + body.size() + 1);

  // The text of nested expansions: each level doubles 64 KiB, and the tenth passes the bound.
  std::string t = "`define A0 " + std::string(size_t{1} << 16, 'z') + "\n";
  for (int i = 1; i <= 10; ++i) {
    t +=
        "`define A" + std::to_string(i) + " `A" + std::to_string(i - 1) + "`A" + std::to_string(i - 1) + "\n";
  }
  r = preprocess_str(t + "`A10", "t.sv", {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind().index(), kPreprocess);

  // A long expansion of a short use takes a few hundred pieces, each inside the file.
  Expected<Preprocessed> five = preprocess_str(t + "`A5", "t.sv", {}, {});
  ASSERT_TRUE(five.ok()) << to_string(five.error());
  const PreprocessedText& pp = five.value().text;
  EXPECT_GT(pp.text().size(), size_t{2} << 20);
  EXPECT_LT(pp.origins().size(), 300u);
  const uint64_t file_size = t.size() + 3;
  for (const OriginEntry& e : pp.origins()) EXPECT_LE(e.source_range.end(), file_size);
}

TEST(PreprocessBounds, TextOf4GiB) {
  // A view of 4 GiB of zero pages that are never touched: the text is refused before it is read.
  const size_t size = kMaxTextBytes + size_t{1};
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  const std::string_view text(static_cast<const char*>(pages), size);
  Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind().index(), kPreprocess);
  ::munmap(pages, size);
}

// Each test gets a directory of its own, removed afterwards; the current directory is restored.
class PreprocessFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
    cwd_ = fs::current_path();
  }
  void TearDown() override { fs::current_path(cwd_); }

  fs::path write(const fs::path& rel, const std::string& content) { return tmp_.write(rel, content); }
  static std::string include(const fs::path& p) { return "`include \"" + p.string() + "\"\n"; }

  ostrel::testing::TempDir tmp_{"ostrel-pp"};
  fs::path dir_;
  fs::path cwd_;
};

TEST_F(PreprocessFiles, ReadsAFile) {
  const fs::path p = write("top.sv", "`define X 1\nmodule m; `X endmodule\n");
  Expected<Preprocessed> r = preprocess(p, {}, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  EXPECT_EQ(r.value().text.text(), "\nmodule m;  1  endmodule\n");
  EXPECT_EQ(r.value().text.origin(0)->path, p);
  EXPECT_TRUE(r.value().defines.count("X"));
}

TEST_F(PreprocessFiles, FileFailuresSayWhy) {
  using Why = ErrorKind::File::Why;
  Expected<Preprocessed> r = preprocess(dir_ / "missing.sv", {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::File{dir_ / "missing.sv", Why::NotFound}));
  ASSERT_TRUE(r.error().system_cause());
  EXPECT_EQ(*r.error().system_cause(), std::errc::no_such_file_or_directory);
  r = preprocess(write("plain.sv", "") / "below.sv", {}, {});  // a file where a directory should be
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::File{dir_ / "plain.sv" / "below.sv", Why::NotFound}));

  r = preprocess(dir_, {}, {});  // a directory is no source file
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::File{dir_, Why::Directory}));

  const fs::path locked = write("locked.sv", "module m; endmodule\n");
  fs::permissions(locked, fs::perms::none);
  if (::geteuid() != 0) {  // permissions do not hold for root
    r = preprocess(locked, {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::File{locked, Why::PermissionDenied}));
  }
  fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(PreprocessFiles, BytesThatAreNotUtf8AreKept) {
  // The parse refuses them where no comment or string literal holds them.
  for (const std::string bad : {"ok \xff", "cut \xe2\x82", "overlong \xc0\xaf", "surrogate \xed\xa0\x80",
                                "caf\xc3\xa9 \xf0\x9f\x98\x80"}) {
    Expected<Preprocessed> r = preprocess(write("bytes.sv", bad), {}, {});
    ASSERT_TRUE(r.ok()) << bad;
    EXPECT_EQ(r.value().text.text(), bad);
  }
  // In a comment they go with it.
  Expected<Preprocessed> r = preprocess(write("latin1.sv", "a // caf\xe9\nb /* \xe9 */ c"), {}, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().text.text(), "a \nb  c");
}

TEST_F(PreprocessFiles, IncludeSearchOrder) {
  write("a.svh", "from cwd\n");
  write("inc1/a.svh", "from inc1\n");
  write("d2/b.svh", "from d2\n");
  fs::create_directories(dir_ / "d1/c.svh");  // a directory is no candidate
  write("d2/c.svh", "c from d2\n");
  fs::current_path(dir_);

  Expected<Preprocessed> r = preprocess_str("`include \"a.svh\"\n", "t.sv", {}, {dir_ / "inc1"});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  EXPECT_EQ(r.value().text.text(), "from cwd\n\n");
  EXPECT_EQ(r.value().text.origin(0)->path, "a.svh");  // the name as written

  const Paths dirs = {dir_ / "d1", dir_ / "d2"};
  r = preprocess_str("`include <b.svh>", "t.sv", {}, dirs);
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  EXPECT_EQ(r.value().text.text(), "from d2\n");
  EXPECT_EQ(r.value().text.origin(0)->path, dir_ / "d2" / "b.svh");

  EXPECT_EQ(run("`include \"c.svh\"", {}, dirs), "c from d2\n");
  // Without include directories only the current directory counts.
  EXPECT_EQ(run("`include <b.svh>"), "error: Include error");
}

TEST_F(PreprocessFiles, IncludeFailuresCarryTheirCause) {
  fs::current_path(dir_);
  Expected<Preprocessed> r = preprocess_str("`include \"missing.svh\"", "t.sv", {}, {dir_ / "d1"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind().index(), kInclude);
  ASSERT_TRUE(r.error().error_cause());
  EXPECT_EQ(r.error().error_cause()->kind(),
            ErrorKind(ErrorKind::File{"missing.svh", ErrorKind::File::Why::NotFound}));
  // The include says where it stands and, found nowhere, where it was looked for.
  EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::Include{"missing.svh", "t.sv", 1, false, {dir_ / "d1"}}));

  // A failure inside the included file names that file and the offset in it.
  write("broken.svh", "ok\n`");
  r = preprocess_str("x\n`include \"broken.svh\"\n", "t.sv", {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::Include{"broken.svh", "t.sv", 2, true, {}}));
  ASSERT_TRUE(r.error().error_cause());
  const ErrorKind::Detail* broken = r.error().error_cause()->kind().detail();
  ASSERT_TRUE(broken && broken->position);
  EXPECT_EQ(*broken->position, (SourcePosition{"broken.svh", 3}));
  // An include inside an expansion stands at the use of the macro.
  r = preprocess_str("`define I `include \"broken.svh\"\n\n`I\n", "t.sv", {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::Include{"broken.svh", "t.sv", 3, true, {}}));

  // A directory and a name holding a NUL are refused without reading anything.
  fs::create_directories(dir_ / "sub");
  write("a", "must not be read\n");
  const std::string nul_name = std::string("`include \"a") + '\0' + "b\"";
  for (const std::string& text : {std::string("`include \"sub\""), nul_name}) {
    r = preprocess_str(text, "t.sv", {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(chain(r.error()), (std::vector<size_t>{kInclude, kFile}));
  }
}

TEST_F(PreprocessFiles, IncludedTextKeepsItsOrigins) {
  const fs::path inc = write("inc.svh", "xyz\n`define FROM_INC 42\n");
  const std::string text = "ab\n" + include(inc) + "cd `FROM_INC\n";
  Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  const PreprocessedText& pp = r.value().text;
  EXPECT_EQ(pp.text(), "ab\nxyz\n\n\ncd  42 \n");
  EXPECT_EQ(pp.origin(3)->path, inc);
  EXPECT_EQ(pp.origin(3)->offset, 0u);
  EXPECT_EQ(pp.origin(5)->offset, 2u);
  EXPECT_EQ(pp.origin(8)->path, "t.sv");
  EXPECT_EQ(pp.origin(8)->offset, text.find("\ncd"));  // the include's line feed
  EXPECT_EQ(pp.origin(9)->offset, text.find("cd"));
  // The macro the included file defined stays.
  EXPECT_TRUE(r.value().defines.count("FROM_INC"));
}

// A block comment of an included file keeps its line feeds there, mapped into that file.
TEST_F(PreprocessFiles, IncludedCommentKeepsItsLineFeeds) {
  const fs::path inc = write("c.svh", "/* a\nb */ w /* c\n*/\n");
  const std::string text = include(inc) + "x";
  Expected<Preprocessed> r = preprocess_str(text, "t.sv", {}, {});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  const PreprocessedText& pp = r.value().text;
  EXPECT_EQ(pp.text(), "\n w \n\n\nx");
  for (const size_t k : {0, 4}) {
    EXPECT_EQ(pp.origin(k)->path, inc);
    EXPECT_EQ(pp.origin(k)->offset, k == 0 ? 4u : 16u);
  }
}

TEST_F(PreprocessFiles, NestedIncludesKeepEveryOriginAndExpansion) {
  // Each file starts with an include, so the included text is the first of the text around it; the
  // included files use macros, one defined without formals and used with parentheses, and the top file
  // includes a file through an expansion.
  write("b.svh", "`define B(x) [x]\nb1 `B(q)\n");
  write("a.svh", "`include \"b.svh\"\n`define NOARGS n\na1 `NOARGS(z) `B(r)\n");
  const fs::path top =
      write("t.sv", "`include \"a.svh\"\nt1 `B(s) `define INC `include \"b.svh\"\n`INC t2\n");
  Expected<Preprocessed> r = preprocess(top, {}, {dir_});
  ASSERT_TRUE(r.ok()) << to_string(r.error());
  const PreprocessedText& pp = r.value().text;
  EXPECT_EQ(pp.text(), "\nb1  [q] \n\n\na1  n (z)  [r] \n\nt1  [s]  \n \nb1  [q] \n  t2\n");
  std::vector<std::string> origins, expansions;
  for (const OriginEntry& e : pp.origins()) {
    origins.push_back(std::to_string(e.range.begin()) + " " + e.source_path.filename().string() + " " +
                      std::to_string(e.source_range.begin()) + "-" + std::to_string(e.source_range.end()));
  }
  for (const ExpansionEntry& e : pp.expansions()) {
    expansions.push_back(std::to_string(e.range.begin()) + "-" + std::to_string(e.range.end()) + " " +
                         e.name + " " + e.definition_path->filename().string() + " " +
                         std::to_string(e.definition_offset));
  }
  EXPECT_EQ(origins,
            (std::vector<std::string>{"0 b.svh 16-20", "4 b.svh 20-25", "9 b.svh 25-26", "10 a.svh 16-17",
                                      "11 a.svh 33-37", "15 a.svh 37-40", "18 a.svh 44-48", "22 a.svh 48-53",
                                      "27 a.svh 53-54", "28 t.sv 16-17", "29 t.sv 17-20", "32 t.sv 20-25",
                                      "37 t.sv 25-26", "38 t.sv 54-55", "39 t.sv 55-59", "43 t.sv 55-59",
                                      "47 t.sv 55-59", "51 t.sv 59-63"}));
  EXPECT_EQ(expansions,
            (std::vector<std::string>{"4-9 B b.svh 12", "15-18 NOARGS a.svh 31", "22-27 B b.svh 12",
                                      "32-37 B b.svh 12", "39-51 INC t.sv 37"}));
}

TEST_F(PreprocessFiles, IncludeNamedByAMacro) {
  write("x.svh", "x included\n");
  write("def.svh", "`define LEAK 1\n");
  fs::current_path(dir_);
  EXPECT_EQ(run("`define NAME \"x.svh\"\n`include `NAME\n"), "\nx included\n\n");
  // The include inside the name's expansion defines LEAK, which does not outlive that expansion.
  const std::string text =
      "`define NAME `include \"def.svh\" \"x.svh\"\n`include `NAME\n`ifdef "
      "LEAK\nleaked\n`else\nclean\n`endif\n";
  EXPECT_EQ(run(text), "\nx included\n\n\n\n\nclean\n\n");
}

TEST_F(PreprocessFiles, FileThatIncludesItself) {
  const fs::path self = dir_ / "self.sv";
  write("self.sv", include(self));
  const auto start = std::chrono::steady_clock::now();
  Expected<Preprocessed> r = preprocess(self, {}, {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_FALSE(r.ok());
  std::vector<size_t> expected(kMaxIncludeDepth, kInclude);
  expected.push_back(kPreprocess);
  EXPECT_EQ(chain(r.error()), expected);
}

TEST_F(PreprocessFiles, KeywordVersionReachesIncludedFiles) {
  const fs::path inc = write("old.svh", "`define include I\n`include\n");
  EXPECT_EQ(run("`begin_keywords \"1364-1995\"\n" + include(inc) + "`end_keywords\n"),
            "`begin_keywords \"1364-1995\"\n\n I \n\n`end_keywords\n");
  // Under 1800-2017 "include" is reserved, and it names a directive: after a backtick it is no macro use.
  Expected<Preprocessed> r = preprocess_str(include(inc), "t.sv", {}, {});
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().error_cause());
  const ErrorKind::Detail* refused = r.error().error_cause()->kind().detail();
  ASSERT_TRUE(refused && refused->position);
  EXPECT_EQ(*refused->position, (SourcePosition{inc, 18}));
}

// A file included again is read as it stands then: a parse kept from an earlier include serves only the
// same text under the same keyword versions.
TEST_F(PreprocessFiles, AFileIncludedAgainIsReadAsItStandsThen) {
  const fs::path inc = write("old.svh", "`define include I\n`include\n");
  const std::string old_words = "`begin_keywords \"1364-1995\"\n" + include(inc) + "`end_keywords\n";
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(run(old_words), "`begin_keywords \"1364-1995\"\n\n I \n\n`end_keywords\n");
  EXPECT_EQ(run(include(inc)).substr(0, 6), "error:");

  const fs::path v = write("v.svh", "`define V 1\n");
  EXPECT_EQ(run(include(v) + include(v) + include(v) + "`V\n"), "\n\n\n\n\n\n 1 \n");
  write("v.svh", "`define V 2\n");
  EXPECT_EQ(run(include(v) + "`V\n"), "\n\n 2 \n");
}

// Any file that opens is read to its end, whatever its kind: a character device, a pipe no one writes.
TEST_F(PreprocessFiles, SpecialFilesAreReadToTheirEnd) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::string fifo = (dir_ / "fifo").string();
  EXPECT_EQ(run("a\n`include \"/dev/null\"\nb\n"), "a\n\nb\n");
  EXPECT_EQ(run("a\n`include \"" + fifo + "\"\nb\n"), "a\n\nb\n");
  // Through the include directories too.
  EXPECT_EQ(run("`include \"null\"\n", {}, {"/dev"}), "\n");
}

}  // namespace
}  // namespace ostrel
