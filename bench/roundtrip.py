#!/usr/bin/env python3
"""Rebuilds every source file of a directory from the preprocessed text and its dropped pieces.

usage: bench/roundtrip.py [--program REBUILD_SOURCES] [--jobs N] DIR

Each file of DIR (and its subdirectories) with a SystemVerilog extension (.sv .svh .v .vh .svi .svp)
that no other file of DIR names in an `include directive is a unit: it is preprocessed with DIR as the
include path (and the directories of DIR holding included files), with comments removed and kept, and
every source file it reads is made again from the text and compared with the file (the program
build/bench/rebuild_sources does that). A file that no unit reads (included only from a group that no
unit takes) is run as a unit of its own. The files that do not come back byte for byte are listed, with
the unit and the first byte that differs; the exit status is 1 when there is one, 0 otherwise.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "..", "build", "bench", "rebuild_sources")
EXTENSIONS = (".sv", ".svh", ".v", ".vh", ".svi", ".svp")
INCLUDE = re.compile(rb'`include\s*[<"]([^">]+)[">]')


def sources(top):
    out = []
    for d, _, files in os.walk(top):
        out += [os.path.realpath(os.path.join(d, f)) for f in files if f.endswith(EXTENSIONS)]
    return sorted(out)


def run(program, unit, include_dirs):
    cmd = [program]
    for d in include_dirs:
        cmd += ["-i", d]
    p = subprocess.run(cmd + [unit], capture_output=True)
    return p.returncode, p.stdout.decode(errors="replace").splitlines()


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--program", default=PROGRAM)
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("dir")
    a = p.parse_args(argv)
    if not os.path.isdir(a.dir):
        print(f"roundtrip.py: {a.dir} is not a directory", file=sys.stderr)
        return 2
    if not os.access(a.program, os.X_OK):
        print(f"roundtrip.py: no program at {a.program} (build it with: cmake --build --preset default)",
              file=sys.stderr)
        return 2
    files = sources(a.dir)
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    included = set()
    include_dirs = [os.path.realpath(a.dir)]
    for f in files:
        with open(f, "rb") as h:
            for name in INCLUDE.findall(h.read()):
                for g in by_name.get(os.path.basename(name.decode(errors="replace")), []):
                    if g != f and g.endswith(os.path.normpath(name.decode(errors="replace"))):
                        included.add(g)
                        d = os.path.dirname(g)
                        if d not in include_dirs:
                            include_dirs.append(d)
    units = [f for f in files if f not in included]

    results = {}  # file -> list of (unit, line)
    parse_failures = []
    preprocess_failures = []

    def check(batch):
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            for unit, (status, lines) in zip(batch, pool.map(lambda u: run(a.program, u, include_dirs), batch)):
                for line in lines:
                    word, _, rest = line.partition(" ")
                    if word in ("ok", "differs", "incomplete"):
                        path, _, byte = rest.partition(" ") if word == "differs" else (rest, "", "")
                        results.setdefault(os.path.realpath(path), []).append((unit, word, byte))
                    elif line.startswith("parse failed"):
                        parse_failures.append((unit, line))
                    elif line.startswith("preprocess failed"):
                        preprocess_failures.append((unit, line))

    check(units)
    unread = [f for f in files if f not in results and f not in units]
    check(unread)

    bad = []
    for f in files:
        for unit, word, byte in results.get(f, []):
            if word != "ok":
                bad.append((f, unit, word, byte))
                break
    rel = lambda f: os.path.relpath(f, a.dir)
    print(f"{len(files)} files, {len(units)} units, {len(unread)} files read by no unit run on their own")
    ran = len(units) + len(unread)
    print(f"{ran - len(parse_failures) - len(preprocess_failures)} of {ran} units parse with comments kept")
    for unit, line in preprocess_failures:
        print(f"  {rel(unit)}: {line}")
    for unit, line in parse_failures:
        print(f"  {rel(unit)}: {line}")
    never = [f for f in files if f not in results]
    for f in never:
        print(f"  not read: {rel(f)}")
    for f, unit, word, byte in bad:
        print(f"  {word}: {rel(f)} (unit {rel(unit)}{', byte ' + byte if byte else ''})")
    print(f"{len(files) - len(never) - len(bad)} of {len(files)} files come back byte for byte")
    return 1 if bad or never else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
