#!/usr/bin/env python3
"""Times kestle on many generated files at once, parsed on one thread and on several.

usage: bench/many_files.py [--kestle KESTLE] [--files N] [--jobs J] [--runs R] [--processes]

N files (default 400) are generated in turn by gen_rtl.py, gen_testbench.py and gen_cell_library.py,
each small and with a seed of its own. kestle first runs over all of them with -j 1 and with -j J
(default 8), and the two outputs must be identical (the program stops otherwise). Then `kestle -q -j 1`
and `kestle -q -j J` run alternately R times (default 3): the lines give the median wall time, the
median processor time (user and system) and the largest peak resident memory of each, and the ratio of
the median wall times (-j 1 over -j J).

--processes adds a third run to each round: J processes of `kestle -q -j 1` at once, each over every
J-th file, timed until the last ends, their processor times summed. What they take beyond the
processor time of -j 1 (J - 1 program starts more, a few milliseconds each, aside) is what running J at
once costs on this machine, apart from any threads: processor time that -j J takes beyond -j 1's and
no more than that is the machine's, not the program's.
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

# Each generator with the arguments of one small file.
GENERATORS = [
    ["gen_rtl.py", "--modules", "6"],
    ["gen_testbench.py", "--classes", "4"],
    ["gen_cell_library.py", "--rows", "50", "--udps", "12", "--cells", "12"],
]


def die(message):
    print(f"many_files.py: {message}", file=sys.stderr)
    sys.exit(2)


def timed_runs(cmds):
    """(wall seconds, processor seconds, peak resident MB) of the commands run at once, their output
    thrown away: the wall time until the last ends, their processor times summed, the largest peak."""
    start = time.perf_counter()
    procs = [subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for cmd in cmds]
    cpu = peak = 0.0
    failed = None
    for cmd, proc in zip(cmds, procs):
        _, status, usage = os.wait4(proc.pid, 0)
        cpu += usage.ru_utime + usage.ru_stime
        peak = max(peak, usage.ru_maxrss / 1024)  # kilobytes on Linux
        if os.waitstatus_to_exitcode(status) != 0:
            failed = cmd
    if failed:
        die(f"{failed[0]} {' '.join(failed[1:4])} ... failed in a timed run")
    return time.perf_counter() - start, cpu, peak


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--kestle", default=os.path.join(BUILD, "ostrel", "kestle"))
    p.add_argument("--files", type=int, default=400)
    p.add_argument("--jobs", type=int, default=8)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--processes", action="store_true",
                   help="also time J processes of -j 1 at once, each over every J-th file")
    a = p.parse_args(argv)
    if a.files < 1 or a.jobs < 1 or a.runs < 1:
        die("--files, --jobs and --runs take positive numbers")
    if not os.access(a.kestle, os.X_OK):
        die(f"no program at {a.kestle} (build it with: cmake --build --preset default)")
    with tempfile.TemporaryDirectory(prefix="many_files.") as tmp:
        paths = []
        for i in range(a.files):
            generator = GENERATORS[i % len(GENERATORS)]
            path = os.path.join(tmp, f"f{i:04}.sv")
            subprocess.run([sys.executable, os.path.join(HERE, generator[0])] + generator[1:] +
                           ["--seed", str(i + 1), "-o", path], check=True)
            paths.append(path)
        size = sum(os.path.getsize(path) for path in paths)
        outputs = [subprocess.run([a.kestle, "-j", str(j)] + paths, capture_output=True).stdout
                   for j in (1, a.jobs)]
        if outputs[0] != outputs[1]:
            die(f"the output of -j {a.jobs} differs from that of -j 1")
        print(f"{a.files} files, {size / 1e6:.2f} MB, output of -j 1 and -j {a.jobs} identical; runs: {a.runs}")
        kinds = {"-j 1": [[a.kestle, "-q", "-j", "1"] + paths],
                 f"-j {a.jobs}": [[a.kestle, "-q", "-j", str(a.jobs)] + paths]}
        if a.processes:
            kinds[f"{a.jobs} x -j 1"] = [[a.kestle, "-q", "-j", "1"] + paths[k::a.jobs]
                                         for k in range(a.jobs) if paths[k::a.jobs]]
        results = {kind: [] for kind in kinds}
        for _ in range(a.runs):
            for kind, cmds in kinds.items():
                results[kind].append(timed_runs(cmds))
        walls, cpus = {}, {}
        for kind, runs in results.items():
            walls[kind] = statistics.median(r[0] for r in runs)
            cpus[kind] = statistics.median(r[1] for r in runs)
            print(f"{kind:>9}: {walls[kind]:8.3f} s  {size / 1e6 / walls[kind]:7.2f} MB/s  "
                  f"processor {cpus[kind]:7.3f} s  peak {max(r[2] for r in runs):7.1f} MB")
        one, many = list(kinds)[:2]
        print(f"-j 1 / -j {a.jobs}: {walls[one] / walls[many]:.2f}")
        for kind in list(kinds)[1:]:
            print(f"processor time of {kind} / -j 1: {cpus[kind] / cpus[one]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
