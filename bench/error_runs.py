#!/usr/bin/env python3
"""Whole runs of kestle on files full of faults, with no error limit: how the time grows with the errors.

usage: bench/error_runs.py [--kestle KESTLE] [--baseline-kestle KESTLE] [--runs N] [--counts N,N,...]
                           [SHAPE ...]

The shapes (all of them when none is named), each a generated file of COUNT faults:
  macros       a module of COUNT wires whose value holds an undefined macro: a preprocessor error each,
               and a text that parses, so that the run is mostly the report of the errors
  statements   an initial block of COUNT statements that each lack their right-hand side
  items        a module of COUNT items that each lack their name
  ports        an instance of COUNT named port connections whose expression lacks its last operand

Each file is run with kestle --error-limit 0, in the text form and with --json, RUNS times (default 3);
a line gives the median wall time of each, and the ratio of each time to that of the count before it
(linear: the ratio of the counts, 2 with the default counts). With --baseline-kestle the baseline
program runs too, in turn with the new one, and the ratio baseline/new of the median times is printed.

Run by hand; it writes only into a temporary folder, which it removes.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SHAPES = {
    "macros": ("module m;\n", "  wire w{i} = `NOPE 1;\n", "endmodule\n"),
    "statements": ("module m;\ninitial begin\n", "  x{i} = ;\n", "end\nendmodule\n"),
    "items": ("module m;\n", "  wire = {i};\n", "endmodule\n"),
    "ports": ("module m;\nsub u(\n", "  .p{i}(a{i} +),\n", "  .z(z));\nendmodule\n"),
}


def text_of(shape, count):
    head, item, tail = SHAPES[shape]
    return head + "".join(item.format(i=i) for i in range(count)) + tail


def seconds(kestle, args, path):
    start = time.perf_counter()
    subprocess.run([kestle, "--error-limit", "0", *args, path], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("shapes", nargs="*", default=list(SHAPES))
    ap.add_argument("--kestle", default="build/ostrel/kestle")
    ap.add_argument("--baseline-kestle")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--counts", default="1000,2000,4000,8000")
    a = ap.parse_args()
    counts = [int(c) for c in a.counts.split(",")]
    programs = [("new", a.kestle)] + ([("baseline", a.baseline_kestle)] if a.baseline_kestle else [])
    scratch = tempfile.mkdtemp(prefix="error_runs_")
    try:
        for shape in a.shapes:
            if shape not in SHAPES:
                sys.exit(f"unknown shape {shape}; the shapes: {', '.join(SHAPES)}")
            before = {}
            for count in counts:
                path = os.path.join(scratch, f"{shape}_{count}.sv")
                with open(path, "w") as f:
                    f.write(text_of(shape, count))
                cells = []
                for form, args in (("text", []), ("json", ["--json"])):
                    times = {name: [] for name, _ in programs}
                    for _ in range(a.runs):
                        for name, program in programs:
                            times[name].append(seconds(program, args, path))
                    median = {name: statistics.median(t) for name, t in times.items()}
                    cell = f"{form} {median['new']:8.3f} s"
                    if (form, count // 2) in before:
                        cell += f" (x{median['new'] / before[(form, count // 2)]:.2f})"
                    if "baseline" in median:
                        cell += f" baseline {median['baseline']:8.3f} s ({median['baseline'] / median['new']:.2f})"
                    before[(form, count)] = median["new"]
                    cells.append(cell)
                print(f"{shape:10} {count:6} faults {os.path.getsize(path):9} bytes  " + "  ".join(cells),
                      flush=True)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
