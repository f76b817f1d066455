// The depth limit across the grammar: input nested past it fails with the depth failure inside the
// nesting, and a tree as deep as it lets through is walked, copied, compared and freed.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "framework/parser.hpp"
#include "framework/top.hpp"
#include "large_stack.hpp"
#include "tools/nesting.hpp"
#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

// One kind of nesting: `depth` levels of open, the core, `depth` levels of close.
struct Nesting {
  const char* name;
  const char* open;
  const char* core;
  const char* close;
  // A whole file around the nesting (at "@"), and one where it is a later item of a comma list.
  const char* context;
  const char* list_context;

  std::string nest(size_t depth) const { return testing::nested(open, core, close, depth); }
};

// Adding a kind is one row; a kind that sits in no comma list repeats its context.
const Nesting kNestings[] = {
    {"parentheses", "(", "a", ")", "module m; assign y = @; endmodule",
     "module m; assign y = f(1, 2, @); endmodule"},
    {"concatenations", "{", "a", "}", "module m; assign y = @; endmodule",
     "module m; assign y = 1, z = @; endmodule"},
    {"begin blocks", "begin ", "x = 1;", " end", "module m; initial @ endmodule",
     "module m; initial @ endmodule"},
    {"if statements", "if (a) ", "x = 1;", "", "module m; initial @ endmodule",
     "module m; initial @ endmodule"},
    {"struct types", "struct packed { ", "logic a;", " } f;", "module m; @ endmodule",
     "module m; function void g(int a, struct packed { @ } b); endfunction endmodule"},
    {"patterns", "'{", "1", "}", "module m; initial x = @; endmodule",
     "module m; initial x = '{1, @}; endmodule"},
    {"generate blocks", "if (1) begin ", "wire w;", " end", "module m; @ endmodule", "module m; @ endmodule"},
    {"nested modules", "module n; ", "wire w;", " endmodule", "module m; @ endmodule",
     "module m; @ endmodule"},
    {"select expressions", "a[", "0", "]", "module m; assign y = @; endmodule",
     "module m; assign y = f(1, @); endmodule"},
    {"sequences", "first_match(", "a ##1 b", ")", "module m; sequence s; @; endsequence endmodule",
     "module m; sequence s; @; endsequence endmodule"},
    {"properties", "not (", "a |-> b", ")", "module m; property p; @; endproperty endmodule",
     "module m; property p; @; endproperty endmodule"},
    {"constraint sets", "if (a) { ", "x == 1;", " }", "class c; constraint k { @ } endclass",
     "class c; constraint k { y == 2; @ } endclass"},
};

// The file and where the nesting lies in it.
struct Placed {
  std::string text;
  size_t begin, end;
};
Placed place(const char* context, const std::string& nested) {
  const std::string c = context;
  const size_t at = c.find('@');
  return {c.substr(0, at) + nested + c.substr(at + 1), at, at + nested.size()};
}

struct Outcome {
  bool ok = false, whole = false, too_deep = false;
  uint64_t offset = 0;
};

// Parses a file with the top rule on a thread whose stack holds stack_bytes; with keep, the tree is
// kept in *tree (it is built and freed on that thread otherwise).
Outcome parse_on_stack(const std::string& text, size_t stack_bytes, Opt<AnyNode>* tree = nullptr) {
  Outcome out;
  run_on_large_stack(
      [&] {
        parser::parser_state().memo.clear();
        parser::PResult<SourceText> r = parser::ostrel(parser::Span::of(text));
        out.ok = r.ok();
        if (r.ok()) {
          out.whole = r.rest().offset == text.size();
          if (tree) tree->emplace(AnyNode(r.take_node()));
        } else if (!r.failure().report.empty()) {
          out.too_deep = !r.recoverable() && r.failure().report[0].kind == parser::EntryKind::TooDeep;
          out.offset = r.failure().report[0].span.offset;
        }
        parser::parser_state().memo.clear();
      },
      stack_bytes);
  return out;
}

// A small stack keeps the limit low, so that the files stay small: the limit follows the stack.
constexpr size_t kStack = size_t{2} << 20;
constexpr size_t kPastTheLimit = 20000;

TEST(DepthLimit, NestingPastTheLimitFailsInsideTheNesting) {
  for (const Nesting& n : kNestings) {
    for (const char* context : {n.context, n.list_context}) {
      SCOPED_TRACE(std::string(n.name) + " in " + context);
      // The context parses with a shallow nesting: a failure below is the depth's alone.
      const Placed shallow = place(context, n.nest(2));
      const Outcome fine = parse_on_stack(shallow.text, kStack);
      ASSERT_TRUE(fine.ok && fine.whole) << "the context itself does not parse: " << shallow.text;

      const Placed deep = place(context, n.nest(kPastTheLimit));
      const Outcome r = parse_on_stack(deep.text, kStack);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.too_deep);
      EXPECT_GT(r.offset, deep.begin);
      EXPECT_LT(r.offset, deep.end);
    }
  }
}

// The deepest nesting of n that parses on the stack, found by halving the interval.
size_t deepest_that_parses(const Nesting& n, size_t stack_bytes) {
  size_t lo = 1, hi = kPastTheLimit;  // parses at lo, not at hi
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    (parse_on_stack(place(n.context, n.nest(mid)).text, stack_bytes).ok ? lo : hi) = mid;
  }
  return lo;
}

TEST(DepthLimit, TreeAsDeepAsTheLimitLetsThroughIsWalkedCopiedComparedAndFreed) {
  for (const Nesting& n : kNestings) {
    SCOPED_TRACE(n.name);
    const size_t depth = deepest_that_parses(n, kStack);
    EXPECT_GT(depth, 10u);
    const std::string text = place(n.context, n.nest(depth)).text;
    Opt<AnyNode> tree, again;
    ASSERT_TRUE(parse_on_stack(text, kStack, &tree).whole);
    ASSERT_TRUE(parse_on_stack(text, kStack, &again).whole);
    // On a thread with the same stack as the parse had: walk, copy, compare two trees built apart,
    // and free them.
    size_t nodes = 0;
    bool equal = false, copy_equal = false;
    run_on_large_stack(
        [&] {
          Iter it(tree->ref());
          while (it.next()) ++nodes;
          const AnyNode copy = *tree;
          copy_equal = copy == *tree;
          equal = *tree == *again;
          tree.reset();
          again.reset();
        },
        kStack);
    EXPECT_GT(nodes, depth);
    EXPECT_TRUE(copy_equal);
    EXPECT_TRUE(equal);
    EXPECT_FALSE(tree.has_value());
  }
}

// Under an address-space limit that holds a few parse stacks and not eight, eight workers report what
// one reports: the workers that get no stack leave their files to those that do. A file nested deeper
// than a small stack takes shows where a file parsed on one. Where not even one stack fits, each file
// fails saying so.
TEST(ParseStack, TheSameResultsWithAnyNumberOfWorkersUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#else
  ostrel::testing::TempDir dir;
  const Nesting& parentheses = kNestings[0];
  const std::string deep = place(parentheses.context, parentheses.nest(1000)).text;
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) files.push_back(dir.write("f" + std::to_string(i) + ".sv", deep).string());
  auto run = [&](const char* limit, const char* threads) {
    std::string cmd = std::string("ulimit -v ") + limit + " && '" OSTREL_KESTLE "' -j " + threads;
    for (const std::string& f : files) cmd += " '" + f + "'";
    return ostrel::testing::run_command(cmd + " 2>&1");
  };
  const ostrel::testing::ProgramRun one = run("4000000", "1");
  ASSERT_EQ(one.status, 0) << one.out;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ostrel::testing::ProgramRun eight = run("4000000", "8");
    EXPECT_EQ(eight.status, one.status) << eight.out;
    EXPECT_EQ(eight.out, one.out);
  }
  // Less than one stack: every file fails with the reason, with one worker or eight.
  for (const char* threads : {"1", "8"}) {
    const ostrel::testing::ProgramRun none = run("900000", threads);
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_NE(none.out.find("parse failed: \"" + files[7] + "\" (out of memory while parsing \"" + files[7] +
                            "\": cannot reserve the 1 GiB address space of a parse stack)"),
              std::string::npos)
        << none.out;
    EXPECT_EQ(none.out.find("nesting too deep"), std::string::npos) << none.out;
  }
#endif
}

}  // namespace
}  // namespace ostrel
