#!/usr/bin/env python3
"""Compares the parser's results across memo bounds: every tree, failure position and report must be equal.

usage: memo_bounds.py --build DIR [--bounds 64,1048576] [--case-seconds S] [--corpus] [--acceptance] [--depth]
                      [--generated]
The build's own parse_rule and kestle (whatever OSTREL_MEMO_BOUND it was configured with) are the
reference; tests/parse_rule_memoN and tests/kestle_memoN of the same build are the same programs with
bound N (1, 64 and 2^20 are built). A small bound parses some inputs in time exponential in their
nesting (bound 1 keeps no result for a second call): a golden case that runs longer than --case-seconds
(default 20) under a bound is named as skipped, and the others are compared. With no input named, all
four kinds of input are compared:
- corpus: every golden case under tests/corpus, with its whole failure report (parse_rule --corpus);
- acceptance: every unit under tests/acceptance, tree included (kestle -t);
- depth: the nesting contexts of tests/frontend/depth_test.cpp at shallow depths;
- generated: long files from the benchmark generators beside this script.
Prints each input whose result differs and exits 1 when any does; ends with "N passed, N failed".
"""
import argparse
import os
import re
import selectors
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Generator, arguments: long files of every kind the benchmarks parse.
GENERATED = [
    ("gen_rtl.py", ["--modules", "24", "--seed", "3"]),
    ("gen_rtl_modules.py", ["40", "--seed", "5"]),
    ("gen_rtl_expr.py", ["30k", "--seed", "7"]),
    ("gen_modules.py", ["60", "--seed", "11"]),
    ("gen_netlist.py", ["400", "--seed", "13"]),
    ("gen_testbench.py", ["--classes", "12", "--seed", "17"]),
    ("gen_cell_library.py", ["--udps", "6", "--cells", "20", "--seed", "19"]),
    ("gen_specify_cells.py", ["--cells", "20", "--seed", "23"]),
]
DEPTHS = (1, 2, 5)


def run(cmd, cwd=None):
    p = subprocess.run(cmd, cwd=cwd, capture_output=True, timeout=1800)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def corpus_results(parse_rule, case_seconds=None):
    """The outcome of every golden case, by case, and the cases that ran out of time."""
    results, skipped = {}, []
    first = 0
    while True:
        p = subprocess.Popen([parse_rule, "--corpus", os.path.join(ROOT, "tests", "corpus"), str(first)],
                             stdout=subprocess.PIPE)
        sel = selectors.DefaultSelector()
        sel.register(p.stdout, selectors.EVENT_READ)
        out, started, deadline, timed_out = b"", 0, None, False
        while True:
            wait = None if deadline is None else max(0.0, deadline - time.monotonic())
            if not sel.select(wait):
                timed_out = True
                break
            chunk = os.read(p.stdout.fileno(), 1 << 16)
            if not chunk:
                break
            out += chunk
            # Each name line starts a case, and its time.
            names = out.count(b"\n=== ") + out.startswith(b"=== ")
            if case_seconds is not None and names > started:
                started, deadline = names, time.monotonic() + case_seconds
        sel.close()
        if timed_out:
            p.kill()
        p.wait()
        chunks = out.decode("utf-8", "replace").removeprefix("=== ").split("\n=== ")
        if timed_out:
            skipped.append(chunks.pop().partition("\n")[0])
        for chunk in filter(None, chunks):
            name, _, body = chunk.partition("\n")
            results[name] = body
        if not timed_out:
            return results, skipped
        first += started


def acceptance_inputs():
    base = os.path.join(ROOT, "tests", "acceptance")
    for name in sorted(os.listdir(base)):
        unit = os.path.join(base, name)
        top = next((f for f in ("top.sv", "top.v") if os.path.isfile(os.path.join(unit, f))), None)
        if not top:
            continue
        args = ["-i", "include"] if os.path.isdir(os.path.join(unit, "include")) else []
        yield f"acceptance/{name}", unit, args + [top]


C_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def depth_inputs(tmp):
    """Each nesting of the depth table at shallow depths, in both its contexts."""
    with open(os.path.join(ROOT, "tests", "frontend", "depth_test.cpp"), encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("kNestings[] = {"):]
    table = table[:table.index("\n};")]
    for row in re.findall(r"\{(\"[^{}]*?)\},?\n", table, re.S):
        fields = [bytes(s, "utf-8").decode("unicode_escape") for s in C_STRING.findall(row)]
        if len(fields) != 6:
            continue
        name, open_, core, close, context, list_context = fields
        for depth in DEPTHS:
            nested = open_ * depth + core + close * depth
            for which, ctx in (("context", context), ("list", list_context)):
                path = os.path.join(tmp, f"depth_{len(os.listdir(tmp))}.sv")
                with open(path, "w", encoding="utf-8") as out:
                    out.write(ctx.replace("@", nested, 1) + "\n")
                yield f"depth/{name}/{which}/{depth}", tmp, [os.path.basename(path)]


def generated_inputs(tmp):
    for script, args in GENERATED:
        path = os.path.join(tmp, script.removesuffix(".py") + ".sv")
        subprocess.run([sys.executable, os.path.join(HERE, script), *args, "-o", path], check=True)
        yield f"generated/{script}", tmp, [os.path.basename(path)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True, help="a build directory of this repository")
    ap.add_argument("--bounds", default="64,1048576", help="the bounds compared with the build's own (1 is built too)")
    ap.add_argument("--case-seconds", type=float, default=20.0, help="the time a golden case may take under a bound")
    for kind in ("corpus", "acceptance", "depth", "generated"):
        ap.add_argument(f"--{kind}", action="store_true")
    a = ap.parse_args()
    kinds = [k for k in ("corpus", "acceptance", "depth", "generated") if getattr(a, k)] or [
        "corpus", "acceptance", "depth", "generated"]
    build = os.path.abspath(a.build)
    bounds = [int(b) for b in a.bounds.split(",")]
    reference = (os.path.join(build, "tests", "parse_rule"), os.path.join(build, "ostrel", "kestle"))
    tools = {b: (os.path.join(build, "tests", f"parse_rule_memo{b}"), os.path.join(build, "tests", f"kestle_memo{b}"))
             for b in bounds}
    for path in [*reference, *(p for pair in tools.values() for p in pair)]:
        if not os.access(path, os.X_OK):
            print(f"memo_bounds: no program {path}: build the tests first", file=sys.stderr)
            return 2

    passed = failed = 0

    def compare(name, ref, others):
        nonlocal passed, failed
        bad = [b for b, got in others.items() if got != ref]
        if bad:
            failed += 1
            print(f"differs with bound {', '.join(map(str, bad))}: {name}")
        else:
            passed += 1

    if "corpus" in kinds:
        ref, _ = corpus_results(reference[0])
        got, skipped = {}, {}
        for b in bounds:
            got[b], skipped[b] = corpus_results(tools[b][0], a.case_seconds)
            for case in skipped[b]:
                print(f"skipped with bound {b}, over {a.case_seconds:g} s: corpus/{case}")
        for case, outcome in ref.items():
            others = {b: got[b].get(case) for b in bounds if case not in skipped[b]}
            compare(f"corpus/{case}", outcome, others)
    with tempfile.TemporaryDirectory() as tmp:
        inputs = []
        if "acceptance" in kinds:
            inputs += list(acceptance_inputs())
        if "depth" in kinds:
            inputs += list(depth_inputs(tmp))
        if "generated" in kinds:
            inputs += list(generated_inputs(tmp))
        for name, cwd, args in inputs:
            ref = run([reference[1], "-t", *args], cwd)
            compare(name, ref, {b: run([tools[b][1], "-t", *args], cwd) for b in bounds})
    print(f"memo bounds {', '.join(map(str, bounds))} against the build's: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
