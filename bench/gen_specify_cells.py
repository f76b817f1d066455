#!/usr/bin/env python3
"""Writes a generated library of cell modules, each with ANSI ports and a thirty-item specify block.

Each specify block holds specparams (with pulse controls), pulse-style and show-cancelled declarations,
simple, edge-sensitive and state-dependent paths with one, two and min:typ:max delays, and each of the
twelve timing checks, with conditions after "&&&", notifiers, empty optional arguments, delayed signals
and min:typ:max limits, as cell libraries write them. The same seed and count always give the same text.

usage: gen_specify_cells.py [--cells N] [--seed S] [-o FILE]
"""

import argparse
import random
import sys

# The thirty items; {t} is a delay, {m} a min:typ:max delay, {i} the cell's number.
ITEMS = [
    "specparam tsu_{i} = {t}, th_{i} = {t};",
    "specparam tpd = {m}, tw = {t};",
    "specparam PATHPULSE$ = ({t}, {t});",
    "specparam PATHPULSE$D $Q = ({t});",
    "pulsestyle_ondetect Q;",
    "showcancelled Q, QN;",
    "(D => Q) = ({t}, {t});",
    "(SI +=> QN) = {t};",
    "(D, SI *> Q, QN) = ({m}, {m});",
    "(posedge CLK => (Q +: D)) = ({t}, {t});",
    "(negedge CLK *> (Q, QN : D)) = {t};",
    "if (!RN) (RN => Q) = ({m}, {m});",
    "if (SE && !RN) (posedge CLK => (Q : SI)) = ({t}, {t});",
    "ifnone (CLK, RN *> Q) = (tpd, tpd);",
    "(CLK => (QN -: D)) = {t};",
    "$setup(D, posedge CLK &&& EN, tsu_{i}, notifier);",
    "$hold(posedge CLK &&& EN, D, th_{i}, notifier);",
    "$setuphold(posedge CLK, posedge D, {m}, {m}, notifier, , , CLK_d, D_d);",
    "$setuphold(posedge CLK, negedge D, {t}, {t}, notifier, EN, EN, CLK_d[0:0:0], D_d);",
    "$recovery(posedge RN, posedge CLK, {t});",
    "$removal(posedge RN, posedge CLK, {t}, notifier);",
    "$recrem(posedge RN, posedge CLK, {t}, {t}, notifier, , , RN_d, CLK_d);",
    "$skew(posedge CLK, negedge CLK, {t});",
    "$timeskew(posedge CLK, negedge CLK, {t}, notifier, 1, 0);",
    "$fullskew(posedge CLK, negedge CLK, {t}, {t}, notifier);",
    "$period(posedge CLK, {t}, notifier);",
    "$width(negedge CLK &&& RN, {m}, 0, notifier);",
    "$width(posedge CLK, tw, 0);",
    "$nochange(posedge CLK, D, 0, 0, notifier);",
    "$setup(SI, edge [01, 0x] CLK &&& (SE == 1'b1), tsu_{i});",
]


def cell(r, index):
    def delay():
        return "%.3f" % r.uniform(0.01, 0.9)

    def mintypmax():
        low = r.uniform(0.01, 0.5)
        return "%.3f:%.3f:%.3f" % (low, low * 1.2, low * 1.5)

    out = ["module cell_%d (input CLK, input D, input SI, input SE, input RN, input EN,\n" % index,
           "    output Q, output QN);\n",
           "  reg notifier;\n  wire CLK_d, D_d, RN_d;\n  specify\n"]
    for item in ITEMS:
        text = item.replace("{i}", str(index))
        while "{t}" in text:
            text = text.replace("{t}", delay(), 1)
        while "{m}" in text:
            text = text.replace("{m}", mintypmax(), 1)
        out.append("    %s\n" % text)
    out.append("  endspecify\nendmodule\n\n")
    return "".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cells", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("-o", "--output")
    args = ap.parse_args()
    r = random.Random(args.seed)
    text = "// Generated library of %d cells with thirty-item specify blocks.\n\n" % args.cells
    text += "".join(cell(r, i) for i in range(args.cells))
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
