#!/usr/bin/env python3
"""Writes a file of RTL modules: a package, an interface, and modules whose bodies hold declarations,
continuous assignments and always blocks.

Each module is a counter-like unit with an import, a parameter port list and ANSI ports; its body declares
a few variables, assigns them from expressions and function calls, and holds an always_ff block with a
reset branch of nonblocking assignments and an always_comb block with a case statement. One module in
eight is written with a non-ANSI header and port items instead. The same count and seed always give the
same text.

usage: gen_rtl_modules.py COUNT [--seed N] [-o FILE]
"""

import argparse
import random
import sys

HEADER = """package pkg;
  typedef enum logic [1:0] {IDLE, RUN, HOLD, DONE} state_t;
  localparam int W = 8;
  function automatic logic [W-1:0] inc(input logic [W-1:0] v);
    return v + 1'b1;
  endfunction
endpackage

interface bus_if #(parameter int DW = 8) (input logic clk);
  logic [DW-1:0] data;
  logic valid, ready;
  modport master (output data, output valid, input ready);
  modport slave (input data, input valid, output ready);
endinterface

"""

STEMS = ["data", "addr", "cnt", "acc", "tmp", "sum", "prod", "mask", "sel", "pc", "tag", "crc"]
OPS = ["+", "-", "&", "|", "^"]


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def expr(self, names):
        r = self.rng
        a, b = r.sample(names, 2)
        form = r.randrange(4)
        if form == 0:
            return f"{a} {r.choice(OPS)} {b}"
        if form == 1:
            return f"inc({a})"
        if form == 2:
            return f"({a} {r.choice(OPS)} {b}) >> 1"
        return f"{a}[0] ? {b} : {a}"

    def ansi(self, i):
        r = self.rng
        names = [f"{s}_{k}" for k, s in enumerate(r.sample(STEMS, 3))]
        out = [f"module counter{i} import pkg::*; #(parameter int N = W)",
               "    (input logic clk, input logic rst_n, input logic [N-1:0] d, output logic [N-1:0] q);",
               "  logic [N-1:0] next;",
               "  state_t state;"]
        out += [f"  logic [N-1:0] {n};" for n in names]
        out.append(f"  logic [N-1:0] {names[2]}_c;")
        pool = names + ["q", "d"]
        out.append("  assign next = inc(q);")
        out += [f"  assign {n} = {self.expr(pool)};" for n in names]
        out += ["  always_ff @(posedge clk or negedge rst_n)",
                "    if (!rst_n) begin",
                "      q <= '0;",
                "      state <= IDLE;",
                "    end else begin",
                f"      q <= {r.choice(['next', names[0], names[1]])};",
                "      state <= state == DONE ? IDLE : RUN;",
                "    end",
                "  always_comb begin",
                "    case (state)",
                f"      IDLE: {names[2]}_c = d;",
                f"      RUN, HOLD: {names[2]}_c = {self.expr(pool)};",
                f"      default: {names[2]}_c = '0;",
                "    endcase",
                "  end",
                f"endmodule : counter{i}",
                ""]
        return "\n".join(out) + "\n"

    def nonansi(self, i):
        r = self.rng
        op = r.choice(OPS)
        return (f"module gate{i}(a, b, y);\n"
                "  input a, b;\n"
                "  output y;\n"
                "  wire t;\n"
                f"  assign t = a {op} b;\n"
                "  assign y = ~t;\n"
                "endmodule\n\n")

    def module(self, i):
        return self.nonansi(i) if i % 8 == 7 else self.ansi(i)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("count", type=int)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("-o", dest="out")
    a = p.parse_args()
    g = Generator(a.seed)
    text = HEADER + "".join(g.module(i) for i in range(a.count))
    if a.out:
        with open(a.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
