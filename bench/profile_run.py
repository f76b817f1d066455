#!/usr/bin/env python3
"""Where the time of whole kestle runs goes, by kind of work, from perf's samples of CPU time.

usage: bench/profile_run.py [--kestle KESTLE] [--top N] [CORPUS ...]

For each corpus of bench/whole_runs.py (rtl, testbench and cells when none is named; the smaller of its
two sizes), the file is generated, `perf record -e cpu-clock` samples one run of `kestle -q FILE`, and the
samples are shared out by thread (kestle's main thread, the parse's thread, and the thread that frees the
finished tree) and summed by function into the kinds below (the first pattern that matches a function's name
decides); the N (default 12) functions with the most samples follow. Needs perf; where no hardware
counter exists the software clock still samples.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import whole_runs  # noqa: E402  (the corpora)

# (kind, pattern over "[k] name" or "[.] name"), in the order they are tried.
KINDS = [
    ("kernel: page faults", r"^\[k\] .*(fault|alloc_hook|clear_page|folio|lru|rmqueue|zero|memcg)"),
    ("kernel: other", r"^\[k\] "),
    ("memo bookkeeping", r"MemoTable|memo_protocol|store_node|memo_key|trace_l"),
    ("failures", r"ErrorReport|FurthestReport|Failure|too_deep|\bfail\b|NoAlternative"),
    ("freeing nodes", r"~|destroy_cell|delete_cell|free_cell|teardown|cell_pool::release|release_closed"),
    ("allocating nodes", r"cell_pool|operator new|malloc|_int_malloc|refill"),
    ("token functions", r"parser::(symbol|keyword|take_white_space|run_of|first_symbol|is_keyword|one_of|"
                        r"simple_identifier|escaped_identifier|digits|char_)|memcmp|memchr|strlen"),
    ("preprocessing", r"ostrel::engine|preprocess|macro|Define|unordered_map|_Hashtable"),
    ("rule bodies", r"_rule_body_|parser::"),
    ("node copies and the rest", r""),
]


def profile(kestle, path, top):
    with tempfile.NamedTemporaryFile(suffix=".data") as data:
        subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "4000", "-o", data.name, "--", kestle, "-q",
                        path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report = subprocess.run(["perf", "report", "-i", data.name, "--stdio", "--no-children", "--sort", "symbol"],
                                check=True, capture_output=True, text=True).stdout
        threads = subprocess.run(["perf", "report", "-i", data.name, "--stdio", "--no-children", "--sort", "pid"],
                                 check=True, capture_output=True, text=True).stdout
    # kestle's threads in the order they start: the main thread, the parse's, the one freeing the tree.
    shares = sorted((int(m.group(2)), float(m.group(1))) for m in
                    (re.match(r"\s*([\d.]+)%\s+(\d+):", line) for line in threads.splitlines()) if m)
    print("  by thread, in the order they started: " + ", ".join(f"{share:.1f}%" for _, share in shares))
    functions = []
    for line in report.splitlines():
        m = re.match(r"\s*([\d.]+)%\s+(\[.\] .*?)\s*$", line)
        if m:
            functions.append((float(m.group(1)), m.group(2)))
    kinds = collections.OrderedDict((k, 0.0) for k, _ in KINDS)
    for share, name in functions:
        for kind, pattern in KINDS:
            if re.search(pattern, name):
                kinds[kind] += share
                break
    for kind, share in kinds.items():
        print(f"  {share:5.1f}%  {kind}")
    print("  top functions:")
    for share, name in functions[:top]:
        print(f"  {share:5.1f}%  {name[:110]}")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--kestle", default=os.path.join(whole_runs.BUILD, "ostrel", "kestle"))
    p.add_argument("--top", type=int, default=12)
    p.add_argument("corpora", nargs="*", metavar="CORPUS")
    a = p.parse_args(argv)
    names = a.corpora or ["rtl", "testbench", "cells"]
    with tempfile.TemporaryDirectory(prefix="profile_run.") as tmp:
        for n in names:
            if n not in whole_runs.CORPORA or whole_runs.CORPORA[n][2] != "kestle":
                whole_runs.die(f"no kestle corpus {n}")
            generator, sizes, _ = whole_runs.CORPORA[n]
            path = os.path.join(tmp, f"{n}.sv")
            subprocess.run([sys.executable, os.path.join(HERE, generator[0])] + generator[1:] + sizes[0] +
                           ["--seed", "1", "-o", path], check=True)
            print(f"{n}: {os.path.getsize(path) / 1e6:.2f} MB")
            profile(a.kestle, path, a.top)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
