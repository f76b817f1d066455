#!/usr/bin/env python3
"""Writes one large expression made of RTL-like right-hand sides: a concatenation { e1, e2, ... }.

Each element is shaped like the right-hand side of an assign statement: mostly short, some long, built
from names, bit and part selects, sized numbers, concatenations, replications, ternaries, unary and
binary operators, parentheses, function and system calls and hierarchical names. Casts are left out:
their casting types do not parse yet. The same seed and size always give the same text.

usage: gen_rtl_expr.py SIZE [--seed N] [-o FILE]   (SIZE in bytes; the k and M suffixes mean 10^3, 10^6)
"""

import argparse
import random
import sys

STEMS = ["data", "addr", "valid", "ready", "cnt", "state", "wr_en", "rd_en", "wr_ptr", "rd_ptr", "fifo",
         "req", "gnt", "ack", "err", "mask", "sel", "opcode", "imm", "rs1", "rs2", "alu_res", "pc", "irq",
         "tag", "way", "hit", "miss", "byte_en", "crc", "parity", "shift", "carry", "tx", "rx", "bus"]
SUFFIXES = ["", "", "", "_q", "_d", "_r", "_i", "_o", "_n", "_nxt"]
PARAMS = ["WIDTH", "DEPTH", "N", "AW", "DW", "NUM_PORTS", "LANES"]
INDEXES = ["i", "j", "k", "idx", "lane", "port"]
INSTANCES = ["u0", "u1", "u_core", "u_fifo", "u_alu", "u_ctrl", "gen_lane[2]", "u_arb"]
FUNCTIONS = ["f", "parity_of", "onehot", "sat_add", "gray2bin", "next_state", "crc_step"]
SYSTEM_CALLS = [("$clog2", 1), ("$signed", 1), ("$unsigned", 1), ("$bits", 1), ("$countones", 1),
                ("$onehot0", 1), ("$high", 1)]
UNARY = ["~", "!", "-", "&", "|", "^", "~&", "~|", "~^"]
# Binary operators weighted roughly as they occur in RTL: logic and arithmetic first.
BINARY = (["&"] * 6 + ["|"] * 6 + ["^"] * 3 + ["+"] * 5 + ["-"] * 3 + ["=="] * 4 + ["!="] * 2 +
          ["&&"] * 3 + ["||"] * 2 + ["<<"] * 2 + [">>"] * 2 + ["<"] + ["<="] + [">"] + [">="] +
          ["*"] + ["/"] + ["%"] + [">>>"] + ["<<<"] + ["==="] + ["!=="] + ["~^"] + ["**"])


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def name(self):
        r = self.rng
        text = r.choice(STEMS) + r.choice(SUFFIXES)
        return text + str(r.randrange(8)) if r.random() < 0.2 else text

    def sized_number(self):
        r = self.rng
        width = r.choice([1, 1, 2, 3, 4, 4, 8, 8, 8, 12, 16, 16, 32, 32, 64])
        base = r.choice("hhhbbdd")
        value = r.getrandbits(width)
        if base == "b":
            digits = format(value, "0%db" % width) if width <= 8 else format(value, "b")
        elif base == "h":
            digits = format(value, "x")
            if width >= 32 and r.random() < 0.3:
                digits = format(value, "0%dx" % (width // 4))
                digits = "_".join(digits[i:i + 4] for i in range(0, len(digits), 4))
        else:
            digits = str(value)
        return "%d'%s%s" % (width, base, digits)

    def number(self):
        r = self.rng
        roll = r.random()
        if roll < 0.6:
            return self.sized_number()
        if roll < 0.85:
            return str(r.choice([0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 255]))
        return r.choice(["'0", "'1"])

    # An index of a select: a loop variable, a parameter, a number or a small sum of them.
    def index(self):
        r = self.rng
        roll = r.random()
        if roll < 0.4:
            return str(r.randrange(64))
        if roll < 0.7:
            return r.choice(INDEXES)
        if roll < 0.85:
            return "%s + %d" % (r.choice(INDEXES), r.randrange(1, 8))
        return "%s - 1" % r.choice(PARAMS)

    def select(self):
        r = self.rng
        roll = r.random()
        if roll < 0.45:
            return "[%s]" % self.index()
        if roll < 0.8:
            hi = r.choice([1, 3, 7, 7, 15, 31, 63])
            return "[%d:%d]" % (hi, r.choice([0, 0, 0, (hi + 1) // 2]))
        return "[%s%s%d]" % (r.choice(INDEXES), r.choice(["+:", "+:", "-:"]), r.choice([2, 4, 8, 16]))

    def hierarchical(self):
        r = self.rng
        path = [r.choice(INSTANCES) for _ in range(r.choice([1, 1, 2]))]
        return ".".join(path + [self.name()])

    # A primary with a budget for what it holds.
    def primary(self, budget):
        r = self.rng
        roll = r.random()
        if budget <= 1 or roll < 0.3:
            return self.name()
        if roll < 0.45:
            return self.name() + self.select()
        if roll < 0.58:
            return self.number()
        if roll < 0.64:
            return self.hierarchical() + (self.select() if r.random() < 0.3 else "")
        if roll < 0.72:
            parts = [self.expression(budget // 3) for _ in range(r.choice([2, 2, 3, 4]))]
            return "{" + ", ".join(parts) + "}"
        if roll < 0.77:
            count = r.choice(["2", "4", "8", r.choice(PARAMS), "%s - 1" % r.choice(PARAMS)])
            return "{%s{%s}}" % (count, self.primary(budget // 2))
        if roll < 0.84:
            call, arity = r.choice(SYSTEM_CALLS)
            return "%s(%s)" % (call, ", ".join(self.expression(budget // 2) for _ in range(arity)))
        if roll < 0.9:
            args = [self.expression(budget // 3) for _ in range(r.choice([1, 2, 2, 3]))]
            return "%s(%s)" % (r.choice(FUNCTIONS), ", ".join(args))
        return "(" + self.expression(budget - 1) + ")"

    # An expression of about `budget` operands.
    def expression(self, budget):
        r = self.rng
        if budget <= 1:
            return self.primary(1) if r.random() < 0.9 else r.choice(UNARY) + self.primary(1)
        roll = r.random()
        if roll < 0.1:
            return r.choice(UNARY) + self.primary(budget)
        if roll < 0.17:
            cond = self.expression(max(1, budget // 4))
            left = budget - budget // 4
            return "%s ? %s : %s" % (cond, self.expression(left // 2), self.expression(left - left // 2))
        if roll < 0.4:
            return self.primary(budget)
        split = r.randrange(1, budget)
        return "%s %s %s" % (self.expression(split), r.choice(BINARY), self.expression(budget - split))

    # One right-hand side: most are short, some long.
    def right_hand_side(self):
        r = self.rng
        roll = r.random()
        if roll < 0.55:
            budget = r.randint(1, 3)
        elif roll < 0.9:
            budget = r.randint(4, 12)
        else:
            budget = r.randint(13, 60)
        return self.expression(budget)


def generate(size, seed):
    """Exactly `size` bytes: "{ e1,\\n  e2, ... }\\n", padded with blanks before the closing brace."""
    gen = Generator(seed)
    head, sep, tail = "{ ", ",\n  ", "\n}\n"
    elements = []
    length = len(head) + len(tail)
    while True:
        e = gen.right_hand_side()
        extra = len(e) + (len(sep) if elements else 0)
        if elements and length + extra > size:
            break
        elements.append(e)
        length += extra
    return head + sep.join(elements) + " " * max(0, size - length) + tail


def parse_size(text):
    scale = {"k": 10**3, "M": 10**6}.get(text[-1:], 1)
    return int(text[:-1] if scale > 1 else text) * scale


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("size", type=parse_size, help="bytes to write (k and M suffixes: 10^3, 10^6)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("-o", "--output", help="file to write (default: standard output)")
    args = parser.parse_args()
    text = generate(args.size, args.seed)
    if args.output:
        with open(args.output, "w", encoding="ascii", newline="\n") as out:
            out.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
