#!/usr/bin/env python3
"""Writes a generated gate-level netlist: a few cell modules and one top module with COUNT instances of
them, every instance with named port connections.

As synthesis tools write them, most instances connect each port to a net or a bit of a bus; some carry
a parameter override, leave an output open with ".q()", connect a concatenation or a constant, take an
attribute, or connect the rest with ".*". The top module declares its nets first. The same count and
seed always give the same text.

usage: gen_netlist.py COUNT [--seed N] [-o FILE]
"""

import argparse
import random
import sys

# Cell name, input ports, output ports.
CELLS = [
    ("INVX1", ["A"], ["Y"]),
    ("BUFX2", ["A"], ["Y"]),
    ("NAND2X1", ["A", "B"], ["Y"]),
    ("NOR2X1", ["A", "B"], ["Y"]),
    ("AOI21X1", ["A0", "A1", "B0"], ["Y"]),
    ("OAI22X1", ["A0", "A1", "B0", "B1"], ["Y"]),
    ("MUX2X1", ["A", "B", "S"], ["Y"]),
    ("XOR2X1", ["A", "B"], ["Y"]),
    ("DFFRX1", ["D", "CK", "RN"], ["Q", "QN"]),
    ("FA1X1", ["A", "B", "CI"], ["S", "CO"]),
]
BUSES = 64
BUS_WIDTH = 32


def cell_module(name, inputs, outputs):
    ports = ["input wire %s" % p for p in inputs] + ["output wire %s" % p for p in outputs]
    return "module %s #(parameter int DRIVE = 1) (%s);\nendmodule\n\n" % (name, ", ".join(ports))


class Generator:
    def __init__(self, seed, nets):
        self.rng = random.Random(seed)
        self.nets = nets

    def signal(self):
        r = self.rng
        if r.random() < 0.7:
            return "n%d" % r.randrange(self.nets)
        return "bus%d[%d]" % (r.randrange(BUSES), r.randrange(BUS_WIDTH))

    def value(self):
        r = self.rng
        form = r.randrange(40)
        if form == 0:
            return "{%s, %s}" % (self.signal(), self.signal())
        if form == 1:
            return r.choice(["1'b0", "1'b1"])
        return self.signal()

    def instance(self, i):
        r = self.rng
        name, inputs, outputs = r.choice(CELLS)
        conns = [".%s(%s)" % (p, self.value()) for p in inputs]
        for k, p in enumerate(outputs):
            # A second output is left open now and then.
            conns.append(".%s()" % p if k and r.random() < 0.3 else ".%s(%s)" % (p, self.signal()))
        form = r.randrange(50)
        params = ""
        if form == 0:
            params = " #(.DRIVE(%d))" % r.choice([2, 4, 8])
        elif form == 1:
            # The connections that are left go by name to the nets of the same names.
            conns = conns[:1] + [".*"]
        attrs = "(* keep *) " if form == 2 else ""
        return "  %s%s%s U%d (%s);\n" % (attrs, name, params, i, ", ".join(conns))

    def top(self, count):
        out = ["module top (input wire clk, input wire rst_n);\n"]
        for b in range(BUSES):
            out.append("  wire [%d:0] bus%d;\n" % (BUS_WIDTH - 1, b))
        for start in range(0, self.nets, 16):
            names = ", ".join("n%d" % k for k in range(start, min(start + 16, self.nets)))
            out.append("  wire %s;\n" % names)
        # The names that ".*" connects.
        ports = sorted({p for _, inputs, outputs in CELLS for p in inputs + outputs})
        out.append("  wire %s;\n" % ", ".join(ports))
        for i in range(count):
            out.append(self.instance(i))
        out.append("endmodule\n")
        return "".join(out)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("count", type=int)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("-o", dest="out")
    a = p.parse_args()
    g = Generator(a.seed, nets=max(16, a.count // 2))
    text = "".join(cell_module(*c) for c in CELLS) + g.top(a.count)
    if a.out:
        with open(a.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
