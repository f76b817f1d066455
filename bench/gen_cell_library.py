#!/usr/bin/env python3
"""Writes a generated standard-cell library: user-defined primitives and gate-level cell modules.

The primitives alternate between combinational tables (muxes, majority and and-or functions) and
sequential ones (flip-flops with an initial statement and edge rows, latches with level rows), each table
with ROWS rows of "?", "*", "-", "b", edge symbols and parenthesised edges. Each cell module declares its
ports and nets and instantiates gates with strengths and delays, pull sources, switches and primitives,
one primitive instance with a delay and one with a name only, as cell libraries write them. The same
seed and sizes always give the same text.

usage: gen_cell_library.py [--udps N] [--rows R] [--cells M] [--seed S] [-o FILE]
"""

import argparse
import random
import sys

LEVELS = "01x?b"
EDGES = ["r", "f", "p", "n", "*", "(01)", "(10)", "(0x)", "(x1)", "(?0)", "(1?)"]
OUTPUTS = "01x"
INPUT_NAMES = ["a", "b", "c", "d", "e", "s", "en", "clk", "rst", "set", "d0", "d1", "sel"]


def udp(r, index, rows):
    """One primitive: sequential for odd indexes, combinational for even ones."""
    inputs = r.randint(2, 5)
    names = ["i%d" % k for k in range(inputs)]
    sequential = index % 2 == 1
    name = "udp_%s%d" % ("seq" if sequential else "comb", index)
    out = []
    if index % 4 == 3:
        # An ANSI header with a reg output and its initial value.
        decls = ", ".join("input %s" % n for n in names)
        out.append("primitive %s (output reg q = 1'b0, %s);\n" % (name, decls))
    else:
        out.append("primitive %s (q, %s);\n" % (name, ", ".join(names)))
        out.append("  output q;\n")
        if sequential:
            out.append("  reg q;\n")
        out.append("  input %s;\n" % ", ".join(names))
        if sequential:
            out.append("  initial q = %s;\n" % r.choice(["1'b0", "1'b1", "1'bx", "0", "1"]))
    out.append("  table\n")
    if sequential:
        out.append("  // %s : q : q+\n" % " ".join(names))
    for _ in range(rows):
        levels = [r.choice(LEVELS) for _ in range(inputs)]
        if sequential:
            if r.random() < 0.6:
                levels[r.randrange(inputs)] = r.choice(EDGES)
            state = r.choice(LEVELS)
            nxt = r.choice(OUTPUTS + "-")
            out.append("    %s : %s : %s ;\n" % (" ".join(levels), state, nxt))
        else:
            out.append("    %s : %s ;\n" % (" ".join(levels), r.choice(OUTPUTS)))
    out.append("  endtable\n")
    out.append("endprimitive\n\n")
    return "".join(out), name, inputs


def cell(r, index, udps):
    """One gate-level cell module, with instances of two of the primitives."""
    out = ["module cell_%d (Y, Q, A, B, C, D, EN, CLK);\n" % index,
           "  output Y, Q;\n  input A, B, C, D, EN, CLK;\n",
           "  wire n0, n1, n2, n3, n4;\n  supply1 VPWR;\n  supply0 VGND;\n"]
    gates = [
        "  nand (strong0, weak1) #(1, 2) g0 (n0, A, B), g1 (n1, C, D);\n",
        "  bufif1 #3 b0 (n2, n0, EN);\n",
        "  pullup (pull1) p0 (n3);\n",
        "  and #1 (n4, n0, n1, n2);\n",
        "  not (n3, n4);\n",
        "  xor g2 (Y, n3, n4);\n",
        "  nmos #(1, 2, 3) m0 (n1, n2, EN);\n",
        "  rcmos (n2, n3, A, B);\n",
        "  tranif1 #2 t0 (n0, n4, EN);\n",
        "  pulldown (strong0) (n4);\n",
    ]
    chosen = r.sample(gates, 6)
    out += chosen
    comb_name, comb_inputs = r.choice(udps[0::2])
    seq_name, seq_inputs = r.choice(udps[1::2] or udps)
    nets = ["A", "B", "C", "D", "EN", "CLK", "n0", "n1"]
    out.append("  %s #1 u0 (Q, %s);\n" % (seq_name, ", ".join(r.sample(nets, seq_inputs))))
    out.append("  %s u1 (n0, %s);\n" % (comb_name, ", ".join(r.sample(nets, comb_inputs))))
    out.append("endmodule\n\n")
    return "".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--udps", type=int, default=1000)
    ap.add_argument("--rows", type=int, default=50)
    ap.add_argument("--cells", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("-o", "--output")
    args = ap.parse_args()
    r = random.Random(args.seed)
    parts = ["// Generated cell library: %d primitives of %d rows, %d cells.\n\n"
             % (args.udps, args.rows, args.cells)]
    udps = []
    for i in range(args.udps):
        text, name, inputs = udp(r, i, args.rows)
        parts.append(text)
        udps.append((name, inputs))
    for i in range(args.cells):
        parts.append(cell(r, i, udps))
    text = "".join(parts)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
