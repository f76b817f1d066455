#!/usr/bin/env python3
"""The benchmark driver: whole runs of the built programs on generated corpora, and the expression benchmark.

usage: bench/whole_runs.py [--build DIR] [--baseline DIR] [--runs N] [--sizes both|large] [CORPUS ...]
                           [--kestle KESTLE] [--parse-rule PARSE_RULE] [--expression-bench PROGRAM]
                           [--baseline-kestle KESTLE] [--baseline-parse-rule PARSE_RULE]
                           [--baseline-expression-bench PROGRAM] [--kestle-arg ARG]...

The corpora (all of them when none is named; `issue` names rtl, testbench, cells, macros and
expression_bench):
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
  expression_bench
                 the Google Benchmark program bench/expression_bench (its own texts, parsed in process):
                 a line per benchmark, with the time of one iteration and the program's peak memory

The programs are those of the build directory --build (default: build/), each of which --kestle,
--parse-rule and --expression-bench may name apart; --baseline DIR (or --baseline-kestle and the others)
names a baseline build, whose programs then run in turn with the new ones, a run of one and a run of the
other, and the ratio baseline/new of the median times is printed (above 1: the new build is faster).

Each file is first checked to parse; a file that does not is reported with the program's own message
and not timed. Each size is then run RUNS times (default 3): the line of a size gives the median wall
time, the throughput (MB = 10^6 bytes) and the largest peak resident memory of the runs, and the line of
the corpus the ratio of the two median times beside the ratio of the two sizes (linear: the two
ratios are equal; --sizes large runs the larger size alone). The times are those of the whole process:
reading, preprocessing and parsing the file (kestle runs quiet, parse_rule writes its tree to
/dev/null). A table of every set's largest size closes the output: MB/s, peak memory, and with a
baseline its MB/s, its peak and the ratio.
Each --kestle-arg is given to the new kestle only (--kestle-arg=--keep-comments times kept comments
against a baseline without them).
"""

import argparse
import json
import os
import shutil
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


# The sets the speed targets are set on.
ISSUE_SETS = ["rtl", "testbench", "cells", "macros", "expression_bench"]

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


def expression_bench(binary, out):
    """(per-benchmark seconds of one iteration and bytes per second, peak resident MB) of one run of
    the expression benchmark program."""
    cmd = [binary, "--benchmark_format=json", f"--benchmark_out={out}", "--benchmark_out_format=json"]
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        die(f"{' '.join(cmd)} failed with status {os.waitstatus_to_exitcode(status)}")
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    result = {b["name"].removesuffix("/real_time"): (b["real_time"] * scale[b["time_unit"]],
                                                      b.get("bytes_per_second", 0.0))
              for b in runs if b.get("run_type", "iteration") == "iteration"}
    return result, usage.ru_maxrss / 1024


def run_expression_bench(new, baseline, runs, tmp, table):
    """Runs the expression benchmark program (alternately with the baseline's) and prints a line per
    benchmark."""
    out = os.path.join(tmp, "expression_bench.json")
    times, peaks, base_times, base_peaks = {}, [], {}, []
    rates = {}
    for _ in range(runs):
        r, m = expression_bench(new, out)
        peaks.append(m)
        for name, (sec, rate) in r.items():
            times.setdefault(name, []).append(sec)
            rates.setdefault(name, []).append(rate)
        if baseline:
            r, m = expression_bench(baseline, out)
            base_peaks.append(m)
            for name, (sec, _) in r.items():
                base_times.setdefault(name, []).append(sec)
    for name, ts in times.items():
        sec = statistics.median(ts)
        mbs = statistics.median(rates[name]) / 1e6
        label = f"{'expression_bench':>13} {name}:"
        line = f"{label} {sec * 1e3:8.2f} ms  {mbs:7.2f} MB/s  peak {max(peaks):7.1f} MB"
        row = [f"expression_bench {name}", f"{mbs * sec:.2f}", f"{mbs:.2f}", f"{max(peaks):.1f}"]
        if baseline:
            if name not in base_times:
                line += "   (not in the baseline)"
                row += ["", "", ""]
            else:
                base = statistics.median(base_times[name])
                line += f"   baseline {base * 1e3:8.2f} ms  peak {max(base_peaks):7.1f} MB   baseline/new {base / sec:.3f}"
                row += [f"{mbs * sec / base:.2f}", f"{max(base_peaks):.1f}", f"{base / sec:.3f}"]
        print(line, flush=True)
        table.append(row)


def print_table(table, with_baseline):
    head = ["set", "MB", "MB/s", "peak MB"] + (["baseline MB/s", "baseline peak MB", "baseline/new"]
                                               if with_baseline else [])
    rows = [head] + [r[:len(head)] for r in table]
    widths = [max(len(r[k]) for r in rows) for k in range(len(head))]
    print()
    for k, r in enumerate(rows):
        print("| " + " | ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in
                                enumerate(zip(r, widths))) + " |")
        if k == 0:
            print("|" + "|".join("-" * (w + 1) + (":" if i else "-") for i, w in enumerate(widths)) + "|")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=BUILD, help="the build directory whose programs run (default: build/)")
    p.add_argument("--baseline", metavar="DIR", help="a baseline build directory, run in turn with --build")
    p.add_argument("--kestle")
    p.add_argument("--parse-rule")
    p.add_argument("--expression-bench")
    p.add_argument("--baseline-kestle")
    p.add_argument("--baseline-parse-rule")
    p.add_argument("--baseline-expression-bench")
    p.add_argument("--kestle-arg", action="append", default=[])
    p.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", "3")))
    p.add_argument("--sizes", choices=["both", "large"], default="both")
    p.add_argument("corpora", nargs="*", metavar="CORPUS")
    a = p.parse_args(argv)
    if a.runs < 1:
        die(f"--runs must be a positive number, not {a.runs}")
    names = []
    for n in a.corpora or list(CORPORA) + ["expression_bench"]:
        names += ISSUE_SETS if n == "issue" else [n]
    for n in names:
        if n not in CORPORA and n != "expression_bench":
            die(f"no corpus {n}; the corpora: {', '.join(CORPORA)}, expression_bench (issue: {' '.join(ISSUE_SETS)})")

    def program(build, explicit, *path):
        return explicit or (os.path.join(build, *path) if build else None)

    binaries = {
        "kestle": (program(a.build, a.kestle, "ostrel", "kestle"),
                   program(a.baseline, a.baseline_kestle, "ostrel", "kestle")),
        "parse_rule": (program(a.build, a.parse_rule, "tests", "parse_rule"),
                       program(a.baseline, a.baseline_parse_rule, "tests", "parse_rule")),
        "expression_bench": (program(a.build, a.expression_bench, "bench", "expression_bench"),
                             program(a.baseline, a.baseline_expression_bench, "bench", "expression_bench")),
    }
    for n in names:
        for b in binaries[CORPORA[n][2] if n in CORPORA else n]:
            if b is not None and not os.access(b, os.X_OK):
                die(f"no program at {b} (build it with: cmake --build --preset default)")

    print(f"runs per size: {a.runs}")
    failed = False
    table = []
    with_baseline = False
    with tempfile.TemporaryDirectory(prefix="whole_runs.") as tmp:
        for n in names:
            if n == "expression_bench":
                new, baseline = binaries[n]
                with_baseline |= baseline is not None
                run_expression_bench(new, baseline, a.runs, tmp, table)
                continue
            generator, sizes, program_name = CORPORA[n]
            new, baseline = binaries[program_name]
            with_baseline |= baseline is not None
            medians = []
            for k, args in enumerate(sizes):
                if a.sizes == "large" and k + 1 < len(sizes):
                    continue
                path = os.path.join(tmp, f"{n}_{k}" if n in DIRECTORY_CORPORA else f"{n}_{k}.sv")
                subprocess.run([sys.executable, os.path.join(HERE, generator[0])] + generator[1:] + args +
                               ["--seed", "1", "-o", path], check=True)
                size = corpus_size(path)
                label = f"{n:>13} {size / 1e6:6.2f} MB:"
                why = parse_failure(program_name, new, path, size) or (
                    baseline and parse_failure(program_name, baseline, path, size))
                if why:
                    indented = "\n".join("    " + line for line in why.splitlines())
                    print(f"{label} PARSE FAILED, not timed\n{indented}")
                    failed = True
                    break
                times, peaks, base_times, base_peaks = [], [], [], []
                for _ in range(a.runs):
                    t, m = timed_run(command(program_name, new, path, a.kestle_arg))
                    times.append(t)
                    peaks.append(m)
                    if baseline:
                        t, m = timed_run(command(program_name, baseline, path))
                        base_times.append(t)
                        base_peaks.append(m)
                sec = statistics.median(times)
                medians.append((size, sec))
                line = f"{label} {sec:8.3f} s  {size / 1e6 / sec:7.2f} MB/s  peak {max(peaks):7.1f} MB"
                row = [n, f"{size / 1e6:.2f}", f"{size / 1e6 / sec:.2f}", f"{max(peaks):.1f}"]
                if baseline:
                    base = statistics.median(base_times)
                    line += f"   baseline {base:8.3f} s  peak {max(base_peaks):7.1f} MB   baseline/new {base / sec:.3f}"
                    row += [f"{size / 1e6 / base:.2f}", f"{max(base_peaks):.1f}", f"{base / sec:.3f}"]
                print(line, flush=True)
                if k + 1 == len(sizes):
                    table.append(row)
                os.remove(path) if os.path.isfile(path) else shutil.rmtree(path)
            if len(medians) == 2:
                (s0, t0), (s1, t1) = medians
                print(f"{n:>13} time ratio {t1 / t0:.2f} for a size ratio of {s1 / s0:.2f}")
    if table:
        print_table(table, with_baseline)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
