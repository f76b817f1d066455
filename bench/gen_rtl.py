#!/usr/bin/env python3
"""Writes generated RTL: a package, an interface with modports, and register-transfer modules.

Each module has a parameter port list and ANSI ports, declares its nets and variables, and holds an
always_ff block with a reset branch, an always_comb block with a case statement, continuous assignments,
a generate loop and a conditional generate block, and an instance of the module before it with named
and positional connections. The same seed and count always give the same text.

usage: gen_rtl.py [--modules N] [--seed S] [-o FILE]
"""

import argparse
import random
import sys

OPS = ["+", "-", "&", "|", "^", "<<", ">>"]


def expr(r, names, depth=0):
    if depth > 2 or r.random() < 0.35:
        if r.random() < 0.2:
            return "%d'h%x" % (8, r.randrange(256))
        return r.choice(names)
    return "(%s %s %s)" % (expr(r, names, depth + 1), r.choice(OPS), expr(r, names, depth + 1))


def package():
    return """package rtl_pkg;
  typedef enum logic [1:0] {IDLE, LOAD, RUN, DONE} state_t;
  typedef struct packed {
    logic [7:0] data;
    logic valid;
  } beat_t;
  function automatic logic [7:0] parity_mix(input logic [7:0] a, input logic [7:0] b);
    return (a ^ b) + {a[3:0], b[7:4]};
  endfunction
endpackage

interface bus_if #(parameter int W = 8) (input logic clk);
  logic [W-1:0] data;
  logic valid, ready;
  modport source (output data, output valid, input ready);
  modport sink (input data, input valid, output ready);
endinterface

"""


def module(r, index):
    name = "rtl_%d" % index
    width = r.choice([8, 16, 32])
    regs = ["r%d" % k for k in range(4)]
    ins = ["a", "b", "c"]
    names = ins + regs
    out = ["module %s import rtl_pkg::*; #(parameter int WIDTH = %d, parameter int DEPTH = 4) (\n" % (name, width),
           "  input  logic clk,\n  input  logic rst_n,\n"]
    out += ["  input  logic [WIDTH-1:0] %s,\n" % n for n in ins]
    out.append("  output logic [WIDTH-1:0] y,\n  output state_t st\n);\n")
    out.append("  logic [WIDTH-1:0] %s;\n" % ", ".join(regs))
    out.append("  wire [WIDTH-1:0] sum = a + b;\n")
    out.append("  logic [WIDTH-1:0] stage [DEPTH];\n")
    out.append("  always_ff @(posedge clk or negedge rst_n) begin\n    if (!rst_n) begin\n")
    out += ["      %s <= '0;\n" % n for n in regs]
    out.append("      st <= IDLE;\n    end else begin\n")
    for n in regs:
        out.append("      %s <= %s;\n" % (n, expr(r, names)))
    out.append("      if (%s > %s) st <= RUN;\n      else st <= LOAD;\n    end\n  end\n" % (r.choice(names), r.choice(names)))
    out.append("  always_comb begin\n    unique case (st)\n")
    for label in ["IDLE", "LOAD", "RUN"]:
        out.append("      %s: y = %s;\n" % (label, expr(r, names)))
    out.append("      default: y = '0;\n    endcase\n  end\n")
    out.append("  assign stage[0] = %s;\n" % expr(r, names))
    out.append("  for (genvar g = 1; g < DEPTH; g++) begin : gen_stage\n"
               "    assign stage[g] = stage[g-1] ^ (c >> g);\n  end\n")
    out.append("  if (WIDTH > 8) begin : gen_wide\n    logic [WIDTH-1:0] extra;\n"
               "    always_latch if (clk) extra = %s;\n  end\n" % expr(r, names))
    if index > 0:
        prev = "rtl_%d" % (index - 1)
        out.append("  logic [WIDTH-1:0] y_prev;\n  state_t st_prev;\n")
        out.append("  %s #(.WIDTH(WIDTH), .DEPTH(DEPTH)) u_prev (.clk, .rst_n, .a(r0), .b(r1), .c(sum), "
                   ".y(y_prev), .st(st_prev));\n" % prev)
    out.append("endmodule : %s\n\n" % name)
    return "".join(out)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--modules", type=int, default=1000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("-o", "--output", default="-")
    a = p.parse_args(argv)
    r = random.Random(a.seed)
    text = package() + "".join(module(r, i) for i in range(a.modules))
    if a.output == "-":
        sys.stdout.write(text)
    else:
        with open(a.output, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
