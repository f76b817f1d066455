#!/usr/bin/env python3
"""Times reading every token of a file from Python against the program kestle.

`python_walk.py [--build DIR] [--python-build DIR] [-I DIR]... FILE` runs, each --runs times, and prints
the median seconds and peak memory of: `kestle -q`; ostrel.parse_file with a visit of every token (its
text, line and column); and `kestle --json` read with json.loads and a walk of every token.
"""
import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

PY_VISIT = """
import sys, ostrel
tree = ostrel.parse_file(sys.argv[1], include_dirs=sys.argv[2:])
n = 0
for t in tree.tokens():
    t.text; t.line; t.column
    n += 1
print(n)
"""

JSON_VISIT = """
import json, subprocess, sys
out = subprocess.run(sys.argv[1:], capture_output=True, check=True).stdout
n = 0
todo = [json.loads(out)["tree"]]
while todo:
    node = todo.pop()
    if "text" in node:
        n += 1
    todo.extend(node.get("children", ()))
print(n)
"""


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    p.add_argument("--python-build", default=os.path.join(HERE, "..", "build-python"))
    p.add_argument("--python", default="/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable)
    p.add_argument("-I", dest="includes", action="append", default=[])
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("file")
    a = p.parse_args()
    kestle = os.path.join(a.build, "ostrel", "kestle")
    incs = [x for d in a.includes for x in ("-i", d)]
    env = dict(os.environ, PYTHONPATH=os.path.join(a.python_build, "python"))
    cases = {
        "kestle -q": ([kestle, "-q", "-j", "1", *incs, a.file], None),
        "python: parse + every token": ([a.python, "-c", PY_VISIT, a.file, *a.includes], env),
        "kestle --json + json.loads": ([a.python, "-c", JSON_VISIT, kestle, "--json", "-j", "1", *incs, a.file], None),
    }
    print(f"{'':32} {'median s':>9} {'peak MiB':>9}  tokens")
    for name, (cmd, e) in cases.items():
        # Peak memory of children is a maximum over all runs so far: each case runs in a fresh helper.
        runs = [timed_fresh(cmd, e) for _ in range(a.runs)]
        med = statistics.median(r[0] for r in runs)
        peak = max(r[1] for r in runs) / 1024
        print(f"{name:32} {med:9.3f} {peak:9.1f}  {runs[0][2]}")


def timed_fresh(cmd, env):
    # A process of its own per run, so that the peak is this command's alone.
    probe = ("import resource, subprocess, sys, time; s = time.perf_counter(); "
             "r = subprocess.run(sys.argv[1:], capture_output=True, text=True); t = time.perf_counter() - s; "
             "print(t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.returncode); "
             "print(r.stdout.strip().splitlines()[-1] if r.stdout.strip() else '')")
    run = subprocess.run([sys.executable, "-c", probe, *cmd], capture_output=True, text=True, env=env)
    head, _, tail = run.stdout.partition("\n")
    seconds, peak, status = head.split()
    if status != "0":
        sys.exit(f"{cmd[0]} failed")
    return float(seconds), int(peak), tail.strip()


if __name__ == "__main__":
    main()
