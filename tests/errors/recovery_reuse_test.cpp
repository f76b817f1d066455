// The runs of a recovering parse take again what an earlier run parsed: the trees and diagnostics are
// those of runs that each parse the whole text, and the work grows with the text and the faults.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/nodes.hpp>
#include <ostrel/report.hpp>

#include "framework/recovery.hpp"
#include "tools/work_count.hpp"

namespace {

// Valid code with a recovery point of each kind: design units, module, class, package and generate
// items, statements of blocks, functions and cases, ports, port connections, enum names, struct members.
constexpr const char* kValid = R"(package p;
  typedef enum { A, B, C } e_t;
  typedef struct packed { logic [3:0] x; logic y; } s_t;
  function automatic int twice(int v);
    int r;
    r = v * 2;
    return r;
  endfunction
endpackage
module sub(input logic a, input logic [3:0] b, output logic z);
  assign z = a & b[0];
endmodule
module top #(parameter int W = 8) (input logic clk, input logic rst, output logic [W-1:0] q);
  logic [W-1:0] n;
  wire w1, w2;
  sub u0(.a(clk), .b(n[3:0]), .z(w1));
  sub u1(rst, n[7:4], w2);
  always_ff @(posedge clk) begin
    if (rst) q <= '0;
    else begin
      q <= n;
      n <= n + 1;
    end
  end
  always_comb begin
    case (n[1:0])
      2'd0: q = 1;
      2'd1: begin q = 2; n = 3; end
      default: q = 0;
    endcase
  end
  generate
    for (genvar i = 0; i < 2; i++) begin : g
      logic t;
      assign t = n[i];
    end
  endgenerate
  task automatic step(input int k);
    repeat (k) @(posedge clk);
    n = n ^ k;
  endtask
endmodule
class item_c;
  rand int a;
  int b[$];
  constraint c { a > 0; a < 10; }
  function new();
    a = 1;
    b.push_back(a);
  endfunction
  task run();
    fork
      a = 2;
      b.delete();
    join
  endtask
endclass
)";

uint32_t next(uint32_t& x) {
  x = x * 1103515245u + 12345u;
  return x >> 8;
}

// kValid with `faults` random changes drawn from seed: a token deleted, doubled or replaced, or a
// token that does not belong put before it.
std::string with_faults(uint32_t seed, int faults) {
  std::string text = kValid;
  static const char* const kStray[] = {";", ")", "(", "end", "begin", "+", ",", "=", "module", "]", "x"};
  for (int i = 0; i < faults; ++i) {
    size_t at = next(seed) % text.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
    size_t end = at;
    const auto word = [&](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (end < text.size() && word(text[end])) ++end;
    if (end == at && at < text.size()) ++end;
    const std::string token = text.substr(at, end - at);
    switch (next(seed) % 4) {
      case 0:
        text.erase(at, end - at);
        break;
      case 1:
        text.insert(at, token + " ");
        break;
      case 2:
        text.replace(at, end - at, kStray[next(seed) % std::size(kStray)]);
        break;
      default:
        text.insert(at, std::string(kStray[next(seed) % std::size(kStray)]) + " ");
        break;
    }
  }
  return text;
}

// A tree written out whole: each node's kind in walk order and each leaf's place, then the diagnostics.
std::string outcome(const std::string& text, size_t error_limit, bool reuse) {
  ostrel::parser::set_item_reuse(reuse);
  ostrel::Options options;
  options.recover = true;
  options.error_limit = error_limit;
  ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle_str(text, "f.sv", {}, {}, options);
  ostrel::parser::set_item_reuse(true);
  if (!parsed) return "failed: " + ostrel::to_string(parsed.error());
  std::string out;
  ostrel::EventIter it(parsed.value().tree.root().ref());
  while (auto e = it.next()) {
    if (e->kind != ostrel::NodeEvent::Enter) continue;
    out += std::to_string(static_cast<int>(e->node.kind()));
    if (const ostrel::Locate* l = e->node.get_if<ostrel::Locate>()) {
      out += "@" + std::to_string(l->offset) + "+" + std::to_string(l->len);
    }
    out += ' ';
  }
  for (const ostrel::Error& d : parsed.value().diagnostics) out += "\n" + ostrel::to_string(d);
  return out;
}

TEST(RecoveryReuse, SameTreesAndDiagnosticsAsWholeRuns) {
  ASSERT_EQ(outcome(kValid, 0, true).find('\n'), std::string::npos) << "the valid code has a fault";
  int differing = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    for (const int faults : {1, 4, 16}) {
      const std::string text = with_faults(seed, faults);
      for (const size_t limit : {size_t{0}, size_t{3}}) {
        const std::string whole = outcome(text, limit, false);
        const std::string reused = outcome(text, limit, true);
        if (whole != reused && ++differing <= 3) {
          ADD_FAILURE() << "seed " << seed << ", " << faults << " faults, limit " << limit << ":\n" << text;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// Faults in a row that each lose their whole item: every skipped text stands in the white space of the
// token before the first, which a later run takes again where the repairs before its end still hold.
TEST(RecoveryReuse, FaultsInARowSameTreesAndDiagnosticsAsWholeRuns) {
  const struct {
    const char* prefix;
    const char* fault;  // one faulty item and what follows it
    const char* suffix;
  } kRows[] = {
      {"module m;\ninitial begin\n  x = 1;\n", "  x = ;\n", "  y = 2;\nend\nendmodule\n"},
      {"module m;\ninitial begin\n", "  x = ; // why\n\n", "end\nendmodule\n"},
      {"module m;\n  wire v;\n", "  wire = 1; /* a\n b */\n", "  wire w;\nendmodule\n"},
      {"class c;\n", "  int = 1;\n", "endclass\nmodule m;\nendmodule\n"},
  };
  for (const auto& row : kRows) {
    for (const int faults : {1, 9, 40}) {
      std::string text = row.prefix;
      for (int i = 0; i < faults; ++i) text += row.fault;
      text += row.suffix;
      for (const size_t limit : {size_t{0}, size_t{3}, size_t{20}}) {
        EXPECT_EQ(outcome(text, limit, true), outcome(text, limit, false))
            << faults << " faults, limit " << limit << ":\n"
            << text;
      }
    }
  }
}

// A fault every other item of a long list, each repaired on its own.
struct FaultShape {
  const char* name;
  const char* prefix;
  const char* pair;  // a good item and a faulty one
  const char* suffix;

  std::string text(size_t faults) const {
    std::string t = prefix;
    for (size_t i = 0; i < faults; ++i) t += pair;
    return t + suffix;
  }
};

const FaultShape kShapes[] = {
    {"broken statements", "module m;\ninitial begin\n", "  x = 1;\n  x = ;\n", "end\nendmodule\n"},
    {"broken module items", "module m;\n", "  wire w;\n  wire = 1;\n", "endmodule\n"},
    {"broken class items", "class c;\n", "  int a;\n  int = 1;\n", "endclass\n"},
    {"design units with a broken item", "", "module a;\nendmodule\nmodule b;\n  wire = 1;\nendmodule\n", ""},
    {"broken case items", "module m;\nalways_comb case (s)\n", "  1: y = 1;\n  2: y = ;\n",
     "endcase\nendmodule\n"},
};

uint64_t work_of(const std::string& text) {
  ostrel::Options options;
  options.recover = true;
  options.error_limit = 0;
  return ostrel::testing::work_of(text, options);
}

// Each run after a repair starts its lists after the items an earlier run read: doubling the faults
// at most doubles the work (an eighth more for what the lists' lengths add).
TEST(RecoveryReuse, DoublingTheFaultsAtMostDoublesTheWork) {
#ifdef OSTREL_CHECK_FAST
  GTEST_SKIP() << "the checking build runs every fast path beside its generic body: other work";
#endif
  for (const FaultShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    ostrel::testing::expect_linear_work(
        100, 1600, [&](size_t faults) { return work_of(shape.text(faults)); }, "faults");
  }
}

}  // namespace
