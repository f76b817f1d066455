#!/usr/bin/env python3
"""Times whole runs of the built programs on generated corpora, each at two sizes.

usage: bench/whole_runs.py [--kestle KESTLE] [--parse-rule PARSE_RULE] [--baseline-kestle KESTLE]
                           [--baseline-parse-rule PARSE_RULE] [--kestle-arg ARG]... [--runs N] [CORPUS ...]

The corpora (all of them when none is named):
  rtl            modules with always blocks, case, generate and instances, a package, an interface
                 (gen_rtl.py)
  testbench      classes with inheritance, constraints, covergroups, a program with a clocking block and
                 assertions (gen_testbench.py)
  cells          a cell library of user-defined primitives with 50-row tables and gate-level cell modules
                 (gen_cell_library.py)
  design_units   modules with parameter port lists, ten ANSI ports and empty bodies (gen_modules.py)
  rtl_modules    RTL modules with bodies, a package and an interface (gen_rtl_modules.py)
  netlist        a gate-level netlist: ten cell modules and a top module of instances with named port
                 connections (gen_netlist.py)
  specify_cells  cell modules with ANSI ports and thirty-item specify blocks (gen_specify_cells.py)
  macros         modules built from macros with arguments, defaults, `" strings and `` pastes, inside
                 nested `ifdef groups, with included part files (gen_macros.py: a directory, read as
                 kestle -q -i DIR DIR/top.sv; its size is that of all its files)
  expression     RTL-like expressions through `parse_rule expression` rather than kestle, which times
                 the expression grammar alone (gen_rtl_expr.py)

Each file is first checked to parse; a file that does not is reported with the program's own message
and not timed. Each size is then run RUNS times (default 3): the line of a size gives the median wall
time, the throughput (MB = 10^6 bytes) and the largest peak resident memory of the runs, and the line of
the corpus the ratio of the two median times beside the ratio of the two sizes (linear: the two
ratios are equal). With a baseline binary the two are run alternately and the ratio baseline/new of the
median times is printed too (above 1: the new binary is faster). The times are those of the whole process:
reading, preprocessing and parsing the file (kestle runs quiet, parse_rule writes its tree to /dev/null).
Each --kestle-arg is given to the new kestle only (--kestle-arg=--keep-comments times kept comments
against a baseline without them).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "build")

# name: (generator and its arguments for each of the two sizes, the program that reads the file)
CORPORA = {
    "rtl": (["gen_rtl.py"], [["--modules", "400"], ["--modules", "800"]], "kestle"),
    "testbench": (["gen_testbench.py"], [["--classes", "250"], ["--classes", "500"]], "kestle"),
    "cells": (["gen_cell_library.py", "--rows", "50"], [["--udps", "1000", "--cells", "1000"],
                                                        ["--udps", "2000", "--cells", "2000"]], "kestle"),
    "design_units": (["gen_modules.py"], [["10000"], ["20000"]], "kestle"),
    "rtl_modules": (["gen_rtl_modules.py"], [["2000"], ["4000"]], "kestle"),
    "netlist": (["gen_netlist.py"], [["100000"], ["200000"]], "kestle"),
    "specify_cells": (["gen_specify_cells.py"], [["--cells", "1000"], ["--cells", "2000"]], "kestle"),
    "macros": (["gen_macros.py"], [["--modules", "1000"], ["--modules", "2000"]], "kestle"),
    "expression": (["gen_rtl_expr.py"], [["1000000"], ["4000000"]], "parse_rule"),
}


def die(message):
    print(f"whole_runs.py: {message}", file=sys.stderr)
    sys.exit(2)


# Generators that write a directory: kestle reads its top.sv, the rest are that file's includes.
DIRECTORY_CORPORA = {"macros"}


def inputs(path):
    """kestle's arguments for a generated corpus: the file, or a directory's top file and its include path."""
    if os.path.isdir(path):
        return ["-i", path, os.path.join(path, "top.sv")]
    return [path]


def command(program, binary, path, extra=()):
    return [binary, "-q"] + list(extra) + inputs(path) if program == "kestle" else [binary, "expression", path]


def parse_failure(program, binary, path, size):
    """None when the binary parses the whole file, otherwise what it said."""
    cmd = [binary] + inputs(path) if program == "kestle" else [binary, "expression", path]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
    if program == "kestle":
        if p.returncode == 0 and p.stdout.strip() == f'parse succeeded: "{inputs(path)[-1]}"':
            return None
        return (p.stdout + p.stderr).strip()
    last = p.stdout.strip().splitlines()[-1:] or [""]
    if p.returncode == 0 and last[0] == f"consumed {size}":
        return None
    return last[0] + (("\n" + p.stderr.strip()) if p.stderr.strip() else "")


def corpus_size(path):
    if not os.path.isdir(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))


def timed_run(cmd):
    """(wall seconds, peak resident MB) of one run of cmd, its output thrown away."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        die(f"{' '.join(cmd)} failed with status {proc.returncode} in a timed run")
    return wall, usage.ru_maxrss / 1024  # kilobytes on Linux


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--kestle", default=os.path.join(BUILD, "ostrel", "kestle"))
    p.add_argument("--parse-rule", default=os.path.join(BUILD, "tests", "parse_rule"))
    p.add_argument("--baseline-kestle")
    p.add_argument("--baseline-parse-rule")
    p.add_argument("--kestle-arg", action="append", default=[])
    p.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", "3")))
    p.add_argument("corpora", nargs="*", metavar="CORPUS")
    a = p.parse_args(argv)
    if a.runs < 1:
        die(f"--runs must be a positive number, not {a.runs}")
    names = a.corpora or list(CORPORA)
    for n in names:
        if n not in CORPORA:
            die(f"no corpus {n}; the corpora: {', '.join(CORPORA)}")
    binaries = {"kestle": (a.kestle, a.baseline_kestle), "parse_rule": (a.parse_rule, a.baseline_parse_rule)}
    for n in names:
        for b in binaries[CORPORA[n][2]]:
            if b is not None and not os.access(b, os.X_OK):
                die(f"no program at {b} (build it with: cmake --build --preset default)")

    print(f"runs per size: {a.runs}")
    failed = False
    with tempfile.TemporaryDirectory(prefix="whole_runs.") as tmp:
        for n in names:
            generator, sizes, program = CORPORA[n]
            new, baseline = binaries[program]
            medians = []
            for k, args in enumerate(sizes):
                path = os.path.join(tmp, f"{n}_{k}" if n in DIRECTORY_CORPORA else f"{n}_{k}.sv")
                subprocess.run([sys.executable, os.path.join(HERE, generator[0])] + generator[1:] + args +
                               ["--seed", "1", "-o", path], check=True)
                size = corpus_size(path)
                label = f"{n:>13} {size / 1e6:6.2f} MB:"
                why = parse_failure(program, new, path, size) or (
                    baseline and parse_failure(program, baseline, path, size))
                if why:
                    indented = "\n".join("    " + line for line in why.splitlines())
                    print(f"{label} PARSE FAILED, not timed\n{indented}")
                    failed = True
                    break
                times, peaks, base_times, base_peaks = [], [], [], []
                for _ in range(a.runs):
                    t, m = timed_run(command(program, new, path, a.kestle_arg))
                    times.append(t)
                    peaks.append(m)
                    if baseline:
                        t, m = timed_run(command(program, baseline, path))
                        base_times.append(t)
                        base_peaks.append(m)
                sec = statistics.median(times)
                medians.append((size, sec))
                line = f"{label} {sec:8.3f} s  {size / 1e6 / sec:7.2f} MB/s  peak {max(peaks):7.1f} MB"
                if baseline:
                    base = statistics.median(base_times)
                    line += f"   baseline {base:8.3f} s  peak {max(base_peaks):7.1f} MB   baseline/new {base / sec:.3f}"
                print(line, flush=True)
            if len(medians) == 2:
                (s0, t0), (s1, t1) = medians
                print(f"{n:>13} time ratio {t1 / t0:.2f} for a size ratio of {s1 / s0:.2f}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
