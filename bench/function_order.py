#!/usr/bin/env python3
"""Writes the order in which the linker lays out the functions of the programs: those that runs of kestle
execute first, those that every run executes before those that few do, so that a run touches few pages of
the program's code.

usage: bench/function_order.py [--kestle KESTLE] [--out FILE]

The grammar's code is large and a typical file runs a part of it spread all over: a program laid out in
the compiler's order maps most of its code in for any file (the kernel reads code in around each page it
touches). callgrind counts, per function, the instructions that runs of kestle execute (KESTLE, default
build/ostrel/kestle, built by the default preset) on the generated corpora at small sizes and on the
acceptance files; the functions with any count are written to FILE (default
cmake/function_order.txt), by the number of runs that execute them and then by count, as the mangled names that lld's --symbol-ordering-file takes. Names the
code no longer has are ignored by the link, and functions the file does not name follow the named ones, so a
file older than the code still links; run this again after large changes of the grammar. Needs valgrind.
"""

import argparse
import collections
import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# (generator and its arguments): small sizes of the whole-run corpora, each run once under callgrind.
CORPORA = [
    ["gen_rtl.py", "--modules", "40", "--seed", "3"],
    ["gen_testbench.py", "--classes", "30", "--seed", "2"],
    ["gen_cell_library.py", "--cells", "40"],
    ["gen_modules.py", "500"],
    ["gen_rtl_modules.py", "100"],
    ["gen_netlist.py", "2000"],
    ["gen_specify_cells.py", "--cells", "40"],
]

FN = re.compile(r"c?fn=\((\d+)\)(?: (.*))?$")


def self_costs(path, costs):
    """Adds the instructions of each function in callgrind's output file at path to costs."""
    names, current, after_call = {}, None, False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = FN.match(line)
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                if line.startswith("fn="):
                    current, after_call = names.get(m.group(1)), False
                continue
            if line.startswith("calls="):
                after_call = True  # the next cost line is the call's inclusive cost
                continue
            if line[:1].isdigit() or line[:1] in "+-*":
                if after_call:
                    after_call = False
                    continue
                parts = line.split()
                if current and len(parts) >= 2:
                    costs[current] += int(parts[1])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--kestle", default=os.path.join(ROOT, "build", "ostrel", "kestle"))
    ap.add_argument("--out", default=os.path.join(ROOT, "cmake", "function_order.txt"))
    a = ap.parse_args()
    costs = collections.Counter()
    runs_using = collections.Counter()
    corpora_using = collections.defaultdict(set)  # the generated corpora whose runs execute the function
    with tempfile.TemporaryDirectory() as tmp:
        runs = []
        for i, gen in enumerate(CORPORA):
            path = os.path.join(tmp, f"corpus{i}.sv")
            with open(path, "w", encoding="utf-8") as out:
                subprocess.run([sys.executable, os.path.join(HERE, gen[0])] + gen[1:], check=True, stdout=out)
            runs.append([path])
        for top in sorted(glob.glob(os.path.join(ROOT, "tests", "acceptance", "*", "top.sv"))):
            if not os.path.basename(os.path.dirname(top)).startswith("fail_"):
                runs.append(["-i", os.path.dirname(top), top])
        for i, args in enumerate(runs):
            out = os.path.join(tmp, f"callgrind{i}.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={out}", a.kestle,
                            "-q", "-j", "1"] + args, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            run = collections.Counter()
            self_costs(out, run)
            for name, count in run.items():
                if count:
                    costs[name] += count
                    runs_using[name] += 1
                    if i < len(CORPORA):
                        corpora_using[name].add(i)
            print(f"function_order.py: {' '.join(args[-1:])}: {len(costs)} functions so far", file=sys.stderr)
    # The functions that every corpus executes first, then those of fewer corpora, each set of corpora's
    # functions together: a file of one kind then touches the pages of its kind's functions, not a few
    # functions of every kind on each page. Within a set, those more runs execute come first.
    def key(n):
        used = corpora_using[n]
        return (-len(used), sorted(used), -runs_using[n], -costs[n], n)

    names = sorted((n for n in costs if n.startswith("_Z")), key=key)
    with open(a.out, "w", encoding="utf-8") as f:
        f.write("# The order of the programs' functions for the linker, written by bench/function_order.py: the\n"
                "# functions that runs of kestle execute, those of every generated corpus first, each set of\n"
                "# corpora's functions together.\n")
        f.write("\n".join(names) + "\n")
    print(f"function_order.py: {len(names)} functions written to {a.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
