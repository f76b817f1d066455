#!/usr/bin/env python3
"""Writes a file of module declarations with empty bodies, each with a parameter port list and ten ANSI
ports.

The parameter lists mix typed and untyped value parameters and type parameters; the ports mix directions,
net and variable types, packed and unpacked dimensions, interface ports with modports, user types and
defaults. The same count and seed always give the same text.

usage: gen_modules.py COUNT [--seed N] [-o FILE]
"""

import argparse
import random
import sys

STEMS = ["data", "addr", "valid", "ready", "cnt", "state", "wr_en", "rd_en", "req", "gnt", "ack", "err",
         "mask", "sel", "opcode", "pc", "irq", "tag", "hit", "byte_en", "crc", "tx", "rx"]
PARAMS = ["WIDTH", "DEPTH", "N", "AW", "DW", "LANES"]
TYPES = ["logic", "logic", "logic", "wire", "bit", "reg", "logic signed", "wire logic"]


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def params(self):
        r = self.rng
        names = r.sample(PARAMS, 3)
        parts = [f"parameter int {names[0]} = {r.choice([8, 16, 32, 64])}",
                 f"parameter {names[1]} = {names[0]} / 2",
                 f"parameter type T = logic [{names[0]}-1:0]"]
        if r.random() < 0.5:
            parts.append(f"localparam int {names[2]} = $clog2({names[0]})")
        return parts, names[0]

    def port(self, k, width):
        r = self.rng
        name = f"{r.choice(STEMS)}_{k}"
        form = r.randrange(10)
        if form == 0:
            return f"bus_if.{r.choice(['master', 'slave'])} {name}"
        if form == 1:
            return f"input T {name}"
        if form == 2:
            return f"output var logic [{width}-1:0] {name} = '0"
        if form == 3:
            return f"input {r.choice(TYPES)} [{width}-1:0] {name} [{r.choice([2, 4, 8])}]"
        direction = r.choice(["input", "input", "output", "inout"] if form == 4 else ["input", "output"])
        dims = f" [{width}-1:0]" if r.random() < 0.5 else ""
        return f"{direction} {r.choice(TYPES)}{dims} {name}"

    def module(self, i):
        params, width = self.params()
        ports = [self.port(k, width) for k in range(10)]
        return (f"module m{i} #(\n  " + ",\n  ".join(params) + "\n) (\n  " + ",\n  ".join(ports) +
                "\n);\nendmodule : m" + str(i) + "\n\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("count", type=int)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("-o", dest="out")
    a = p.parse_args()
    g = Generator(a.seed)
    text = "".join(g.module(i) for i in range(a.count))
    if a.out:
        with open(a.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
