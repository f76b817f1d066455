// The work of a parse grows no faster than its input: nestings, closed or left open, that take twice
// the text take at most twice the work, counted in rule calls and memo hits, never in time.
#include <gtest/gtest.h>

#include <string>

#include <ostrel/facade.hpp>

#include "tools/nesting.hpp"
#include "tools/work_count.hpp"

namespace ostrel {
namespace {

// A file with `depth` levels of a nesting: the prefix, `depth` times open, the core, `depth` times
// close (nothing for a nesting left open), the suffix.
struct Shape {
  const char* name;
  const char* prefix;
  const char* open;
  const char* core;
  const char* close;
  const char* suffix;
  size_t deepest = 1024;  // the deepest nesting tried

  std::string text(size_t depth) const { return prefix + testing::nested(open, core, close, depth) + suffix; }
};

const Shape kShapes[] = {
    // Design units whose header reads as two forms, and so their items twice, left without their end.
    {"unclosed modules with ()", "", "module top();\n", "", "", ""},
    {"unclosed modules", "", "module top;\n", "", "", ""},
    {"unclosed modules with parameters", "", "module top #(parameter P = 1) (input a);\n", "", "", ""},
    {"unclosed interfaces with ()", "", "interface i();\n", "", "", ""},
    {"unclosed programs with ()", "", "program p();\n", "", "", ""},
    {"unclosed checkers with ()", "", "checker c();\n", "", "", ""},
    {"unclosed classes with parameters", "", "class c #(int P = 1);\n", "", "", ""},
    {"modules with () closed", "", "module top();\n", "", "endmodule\n", ""},
    {"begin blocks", "module m; initial ", "begin ", "x = 1;", " end", "\nendmodule\n"},
    {"unclosed begin blocks", "module m; initial ", "begin ", "x = 1;", "", "\nendmodule\n"},
    {"generate blocks", "module m; ", "if (1) begin ", "wire w;", " end", "\nendmodule\n"},
    // Brackets, which several forms read in turn (a cast, a call, a parenthesised expression): each asks
    // for what the nesting holds again.
    {"unclosed ( in a call", "module m; initial f(", "(", "", "", "\nendmodule\n"},
    {"unclosed [", "module m; initial x = a", "[a", "", "", "\nendmodule\n"},
    {"unclosed {", "module m; initial x = ", "{", "", "", "\nendmodule\n"},
    {"unclosed '{", "module m; initial x = ", "'{", "", "", "\nendmodule\n"},
    {"balanced ()", "module m; initial x = ", "(", "a", ")", ";\nendmodule\n"},
    {"conditional operators", "module m; initial x = ", "a ? b : ", "c", "", ";\nendmodule\n"},
    // Macro uses nested in arguments; unclosed, each list looks for its end.
    // Expansions nest no deeper than the macro depth limit.
    {"macro uses in arguments", "`define M(x) x\nmodule m; initial x = ", "`M(", "a", ")", ";\nendmodule\n",
     128},
    {"parentheses in a macro argument", "`define M(x) x\nmodule m; initial x = `M(", "(", "a", ")",
     ");\nendmodule\n"},
    {"unclosed parentheses in a macro argument", "`define M(x) x\nmodule m; initial x = `M(", "(", "a", "",
     ");\nendmodule\n"},
    {"unclosed macro argument lists", "`define M(x) x\nmodule m; initial x = ", "`M(", "a", "",
     ";\nendmodule\n"},
};

TEST(Scaling, DoublingANestingAtMostDoublesTheWork) {
#ifdef OSTREL_CHECK_FAST
  GTEST_SKIP() << "the checking build runs every fast path beside its generic body: other work";
#endif
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    // The memo table widens with the depth of the stack, so deep
    // nestings keep what they ask for again.
    testing::expect_linear_work(
        shape.deepest / 32, shape.deepest, [&](size_t depth) { return testing::work_of(shape.text(depth)); },
        "depth");
  }
}

// Files full of faults, a fault a line, for the recovering parse.
struct FaultShape {
  const char* name;
  const char* prefix;
  const char* fault;
  const char* suffix;

  std::string text(size_t faults) const { return prefix + testing::nested(fault, "", "", faults) + suffix; }
};

const FaultShape kFaultShapes[] = {
    {"broken statements", "module m;\ninitial begin\n", "  x = ;\n", "end\nendmodule\n"},
    {"broken items", "module m;\n", "  wire = 1;\n", "endmodule\n"},
    {"broken port connections", "module m;\nsub u(\n", "  .p(a +),\n", "  .z(z));\nendmodule\n"},
};

// The work of a recovering parse of text under the error limit.
uint64_t recovery_work_of(const std::string& text, size_t error_limit) {
  Options options;
  options.recover = true;
  options.error_limit = error_limit;
  return testing::work_of(text, options);
}

// Past the error limit the rest of a file is skipped as it stands: more faults there cost no parse of
// their own.
TEST(Scaling, FaultsPastTheErrorLimitTakeNoWork) {
#ifdef OSTREL_CHECK_FAST
  GTEST_SKIP() << "the checking build runs every fast path beside its generic body: other work";
#endif
  for (const FaultShape& shape : kFaultShapes) {
    SCOPED_TRACE(shape.name);
    // One fault past the limit: the rest is skipped and what is open closed at the end of the text.
    const uint64_t at_limit = recovery_work_of(shape.text(Options{}.error_limit + 1), Options{}.error_limit);
    for (const size_t faults : {250, 1000, 4000}) {
      EXPECT_LE(recovery_work_of(shape.text(faults), Options{}.error_limit), at_limit + at_limit / 8)
          << faults << " faults";
    }
  }
}

}  // namespace
}  // namespace ostrel
