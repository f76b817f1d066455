#!/usr/bin/env python3
"""Measures error recovery on real code: one fault per file, made by deleting a token.

usage: bench/recovery_measure.py [--kestle KESTLE] [--seeds N] [--include DIR]... [--prelude FILE]
                                 DIR

Every .sv, .svh and .v file under DIR that parses (after the prelude files, whose macros go on to it, and
with DIR, the file's folder and each --include searched for includes) is copied into a scratch folder with
one ";", one "end" or one ")" deleted at a random place outside comments and strings (the kind, then the
place, drawn with each seed in turn) and parsed again with kestle --json. Printed:

  on the line    the share of faulty files whose first diagnostic lies in that file on the line of the
                 deleted token (and, beside it, on that line or the next, where a missing ";" is often
                 seen first)
  diagnostics    the mean number of diagnostics per fault (1: no cascade)
  units kept     over the files that name two or more modules, classes, packages, interfaces or programs,
                 the share of the others (all but one) whose names the faulty file's tree still holds

Run by hand; it writes only into a temporary folder, which it removes.
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

UNIT_TYPES = {"ModuleIdentifier", "ClassIdentifier", "PackageIdentifier", "InterfaceIdentifier",
              "ProgramIdentifier"}
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\bend\b|[;)]', re.S)


def candidates(text):
    """The places of each kind of token that a fault may delete, outside comments and strings."""
    out = {";": [], ")": [], "end": []}
    for m in TOKEN.finditer(text):
        t = m.group(0)
        if t in out:
            out[t].append(m.start())
    return out


def unit_names(doc):
    """The names under the unit identifier types of a JSON tree."""
    names = set()
    stack = [(doc.get("tree"), False)]
    while stack:
        node, under = stack.pop()
        if isinstance(node, list):
            stack.extend((n, under) for n in node)
            continue
        if not isinstance(node, dict):
            continue
        kind = node.get("type")
        if under and "text" in node and kind not in ("Space",):
            names.add(node["text"])
            continue
        here = under or kind in UNIT_TYPES
        stack.extend((n, here) for n in reversed(node.get("children", [])))
    return names


def run(kestle, includes, prelude, path):
    cmd = [kestle, "--json"]
    for d in includes:
        cmd += ["-i", d]
    cmd += prelude + [path]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
    docs = [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]
    return docs[-1] if docs else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dir")
    ap.add_argument("--kestle", default="build/ostrel/kestle")
    ap.add_argument("--seeds", type=int, default=3)
    ap.add_argument("--include", action="append", default=[])
    ap.add_argument("--prelude", action="append", default=[])
    args = ap.parse_args()
    files = sorted(os.path.join(r, f) for r, _, fs in os.walk(args.dir) for f in fs
                   if f.endswith((".sv", ".svh", ".v")) and os.path.join(r, f) not in args.prelude)
    scratch = tempfile.mkdtemp(prefix="recovery_measure_")
    faults = on_line = near_line = diagnostics = 0
    kept = others = 0
    try:
        for path in files:
            includes = [args.dir, os.path.dirname(path)] + args.include
            original = run(args.kestle, includes, args.prelude, path)
            if not original or not original.get("success"):
                continue
            names = unit_names(original)
            with open(path, encoding="utf-8", errors="surrogateescape") as f:
                text = f.read()
            places = candidates(text)
            for seed in range(args.seeds):
                rng = random.Random(f"{seed}:{os.path.relpath(path, args.dir)}")
                kinds = [k for k in sorted(places) if places[k]]
                if not kinds:
                    break
                kind = rng.choice(kinds)
                at = rng.choice(places[kind])
                faulty = text[:at] + text[at + len(kind):]
                line = text.count("\n", 0, at) + 1
                out = os.path.join(scratch, os.path.basename(path))
                with open(out, "w", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(faulty)
                doc = run(args.kestle, includes, args.prelude, out)
                if doc is None:
                    print(f"no result: {path} seed {seed}", file=sys.stderr)
                    continue
                errors = doc.get("errors") or ([doc["error"]] if "error" in doc else [])
                faults += 1
                diagnostics += len(errors)
                if errors and os.path.basename(errors[0].get("file", "")) == os.path.basename(path):
                    first = errors[0].get("line") or 0
                    on_line += first == line
                    near_line += first in (line, line + 1)
                if len(names) >= 2:
                    found = unit_names(doc) & names if "tree" in doc else set()
                    others += len(names) - 1
                    kept += min(len(found), len(names) - 1)
    finally:
        shutil.rmtree(scratch)
    if not faults:
        print("no file parsed")
        return 1
    print(f"faults         {faults} (in {len(files)} files, {args.seeds} seeds)")
    print(f"on the line    {on_line / faults:.1%} (on it or the next: {near_line / faults:.1%})")
    print(f"diagnostics    {diagnostics / faults:.2f} per fault")
    if others:
        print(f"units kept     {kept / others:.1%} of {others}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
