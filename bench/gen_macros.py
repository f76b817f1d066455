#!/usr/bin/env python3
"""Writes generated macro-heavy code into a directory: a top file and the files it includes.

The included header defines macros with formal arguments and defaults, macros that use other macros,
bodies continued over several lines, `" strings built from arguments and names pasted with ``. The top
file includes it, then holds modules that use those macros many times, inside nested `ifdef / `ifndef /
`elsif / `else groups, and includes a part file every few modules. Run it as
`kestle -q -i DIR DIR/top.sv`. The same seed and count always give the same text.

usage: gen_macros.py [--modules N] [--seed S] -o DIR
"""

import argparse
import os
import random

HEADER = r"""`ifndef GEN_MACROS_SVH
`define GEN_MACROS_SVH
`define WIDTH 16
`define DEPTH 4
`define MAX(a, b) ((a) > (b) ? (a) : (b))
`define ADD(a, b = 1) ((a) + (b))
`define BUS(name, w = `WIDTH) logic [w-1:0] name;
`define REG(name, w = `WIDTH) logic [w-1:0] name``_q, name``_d;
`define FLOP(clk, d, q, rst = rst_n) \
  always_ff @(posedge clk or negedge rst) \
    if (!rst) q <= '0; /* reset */ \
    else q <= d; // registered
`define STAGE(n, src) \
  `REG(stage``n) \
  assign stage``n``_d = `ADD(src, n); \
  `FLOP(clk, stage``n``_d, stage``n``_q)
`define NAME(x) `"x`"
`define MSG(tag, x) {`"tag: x`", " done"}
`define CHECK(cond, tag) \
  always_comb if (!(cond)) $display(`MSG(tag, cond));
`ifdef GEN_WIDE
  `define LANES 8
`else
  `define LANES 4
`endif
`endif
"""


def part(index):
    return "".join(f"  `BUS(part_{index}_{k})\n" for k in range(6))


def module(r, n):
    out = [f"module gen_{n} (input logic clk, input logic rst_n, input logic [`WIDTH-1:0] din);\n"]
    out.append("  `REG(acc)\n")
    for k in range(r.randrange(3, 7)):
        out.append(f"  `BUS(w{k}, `MAX({k + 2}, `LANES))\n")
    out.append("  `STAGE(0, din)\n")
    for k in range(1, r.randrange(3, 6)):
        out.append(f"  `STAGE({k}, stage{k - 1}_q)\n")
    out.append("  assign acc_d = `ADD(acc_q, `ADD(din));\n")
    out.append("  `FLOP(clk, acc_d, acc_q)\n")
    out.append("`ifdef GEN_FAST\n  assign w0 = din; /* fast */\n")
    out.append("`elsif GEN_SMALL\n  assign w0 = din[3:0];\n")
    out.append("`else\n")
    out.append("  `ifndef GEN_NO_CHECKS\n")
    out.append(f"  `CHECK(acc_q != {r.randrange(100)}, gen_{n})\n")
    out.append("    `ifdef GEN_WIDE\n  assign w1 = {`LANES{1'b0}};\n    `else\n")
    out.append("  assign w1 = `ADD(w0, `DEPTH);\n    `endif\n")
    out.append("  `endif\n")
    out.append("  initial $display(`NAME(gen_" + str(n) + "), `MSG(start, din));\n")
    out.append("`endif\n")
    out.append("endmodule\n\n")
    return "".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--modules", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("-o", required=True, help="the directory to write into")
    args = ap.parse_args()
    r = random.Random(args.seed)
    os.makedirs(args.o, exist_ok=True)
    with open(os.path.join(args.o, "gen_macros.svh"), "w") as f:
        f.write(HEADER)
    top = ['`include "gen_macros.svh"\n']
    for n in range(args.modules):
        if n % 10 == 0:
            name = f"gen_part_{n // 10}.svh"
            with open(os.path.join(args.o, name), "w") as f:
                f.write(part(n // 10))
            top.append(f"module part_{n // 10};\n`include \"{name}\"\nendmodule\n")
        top.append(module(r, n))
    with open(os.path.join(args.o, "top.sv"), "w") as f:
        f.write("".join(top))


if __name__ == "__main__":
    main()
