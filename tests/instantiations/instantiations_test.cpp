// Tests of instances and generate constructs that golden cases cannot show: a design with them through
// kestle end to end, and generate constructs nested deep, parsed and their trees walked, copied,
// compared and freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "framework/memo.hpp"
#include "large_stack.hpp"
#include "rules.hpp"
#include "tools/nesting.hpp"
#include "tools/run_program.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

// A module top with a parameter override and named and ".*" connections inside a labelled loop, an if
// generate with both blocks, a generate case inside a generate region and an interface instance.
const std::string kDesign =
    "interface bus_if (input logic clk);\n"
    "  logic [7:0] data;\n"
    "endinterface\n"
    "module adder #(parameter int W = 4)\n"
    "    (input logic [W-1:0] a, b, output logic [W:0] y);\n"
    "  assign y = a + b;\n"
    "endmodule\n"
    "module top (input logic clk);\n"
    "  localparam int N = 4;\n"
    "  logic [7:0] a [N], b [N];\n"
    "  logic [8:0] y;\n"
    "  logic x, z;\n"
    "  for (genvar i = 0; i < N; i++) begin : g_add\n"
    "    adder #(.W(8)) u_add (.a(a[i]), .b(b[i]), .*);\n"
    "  end : g_add\n"
    "  if (N > 2) begin : g_big\n"
    "    assign x = 1'b1;\n"
    "  end else begin : g_small\n"
    "    assign x = 1'b0;\n"
    "  end\n"
    "  generate\n"
    "    case (N)\n"
    "      1, 2: assign z = 1'b0;\n"
    "      default: begin : g_wide\n"
    "        assign z = 1'b1;\n"
    "      end\n"
    "    endcase\n"
    "  endgenerate\n"
    "  bus_if u_bus (.clk(clk));\n"
    "endmodule\n";
// A configuration that names top.
const std::string kConfig =
    "config cfg;\n"
    "  design work.top;\n"
    "  default liblist work;\n"
    "  instance top.g_add liblist gates;\n"
    "endconfig : cfg\n";

// Parses the text with kestle, which must succeed.
void expect_parsed(const std::string& text) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.write("top.sv", text);
  const auto [out, status] = ostrel::testing::run_program(OSTREL_KESTLE, {file.string()});
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "parse succeeded: \"" + file.string() + "\"\n");
}

TEST(InstantiationsEndToEnd, ADesignWithInstancesGenerateConstructsAndAConfiguration) {
  expect_parsed(kDesign + kConfig);
}

TEST(InstantiationsEndToEnd, ABindDirectiveAtFileLevel) {
  expect_parsed(kDesign + "bind top adder_check #(.W(8)) u_check (.clk(clk), .y);\n" + kConfig);
}

enum class Outcome { Whole, TooDeep, Other };

// Parses text as a conditional generate construct on a thread with the given stack; the tree, when
// whole, goes to *tree, and is otherwise dropped on that thread.
Outcome parse_construct(const std::string& text, size_t stack_bytes, AnyNode* tree = nullptr) {
  Outcome out = Outcome::Other;
  run_on_large_stack(
      [&] {
        parser::parser_state().memo.clear();
        parser::PResult<ConditionalGenerateConstruct> r =
            parser::conditional_generate_construct(parser::Span::of(text));
        if (r.ok() && r.rest().offset == text.size()) {
          out = Outcome::Whole;
          if (tree) *tree = AnyNode(r.take_node());
        }
        if (!r.ok() && !r.recoverable() && r.failure().report[0].kind == parser::EntryKind::TooDeep) {
          out = Outcome::TooDeep;
        }
        parser::parser_state().memo.clear();
      },
      stack_bytes);
  return out;
}

constexpr size_t kSmallStack = size_t{8} << 20;  // the usual stack of a program's first thread

// "if (c) assign a = b; else if (c) assign a = b; ... else assign a = <last>;": `arms` if arms, each
// nested in the else part of the one before.
std::string else_if_chain(int arms, const std::string& last) {
  std::string text = "if (c) assign a = b;";
  for (int i = 1; i < arms; ++i) text += " else if (c) assign a = b;";
  return text + " else assign a = " + last + ";";
}

// "if (c) begin if (c) begin ... assign a = b; end ... end": `depth` generate blocks, one in the other.
std::string nested_blocks(int depth) {
  return ostrel::testing::nested("if (c) begin ", "assign a = b;", " end", size_t(depth));
}

TEST(DeepGenerate, AnElseIfChainOfTwoThousandArmsParsesAndItsTreeIsWalkedCopiedComparedAndFreed) {
  const std::string chain = else_if_chain(2000, "d");
  AnyNode tree, again, other;
  ASSERT_EQ(parse_construct(chain, kParseStackBytes, &tree), Outcome::Whole);
  ASSERT_EQ(parse_construct(chain, kParseStackBytes, &again), Outcome::Whole);
  ASSERT_EQ(parse_construct(else_if_chain(2000, "de"), kParseStackBytes, &other), Outcome::Whole);

  // On the usual stack of a thread: the tree's depth costs the walk and the comparison no frames that
  // this stack cannot hold, and freeing it neither.
  std::thread small([&] {
    size_t ifs = 0;
    std::string text;
    Iter walk(tree.ref());
    while (Opt<RefNode> node = walk.next()) {
      if (node->kind() == kind_of_v<IfGenerateConstruct>) ++ifs;
      if (const Locate* loc = node->get_if<Locate>()) text += loc->str(chain);
    }
    EXPECT_EQ(ifs, 2000u);
    EXPECT_EQ(text, chain);

    AnyNode copy = tree;
    EXPECT_EQ(copy, tree);
    EXPECT_EQ(again, tree);       // built apart: compared node by node down the whole chain
    EXPECT_FALSE(other == tree);  // the last names differ in length, and so the last positions
    tree.reset();
    EXPECT_EQ(copy, again);
    copy.reset();
    again.reset();
    other.reset();
  });
  small.join();
  EXPECT_FALSE(tree.holds_value());
}

TEST(DeepGenerate, DeepNestingParsesOrEndsInTheDepthFailure) {
  const std::string blocks = nested_blocks(10000);
  EXPECT_EQ(parse_construct(blocks, kParseStackBytes), Outcome::Whole);
  EXPECT_EQ(parse_construct(blocks, kSmallStack), Outcome::TooDeep);
  EXPECT_EQ(parse_construct(nested_blocks(300000), kParseStackBytes), Outcome::TooDeep);
  // Whether the chain fits the small stack depends on the frames of the build; it never crashes.
  EXPECT_NE(parse_construct(else_if_chain(2000, "d"), kSmallStack), Outcome::Other);
}

}  // namespace
}  // namespace ostrel
