#!/usr/bin/env python3
"""Times kestle on many generated files at once, parsed on one thread and on several.

usage: bench/many_files.py [--kestle KESTLE] [--files N] [--jobs J] [--runs R]

N files (default 400) are generated in turn by gen_rtl.py, gen_testbench.py and gen_cell_library.py,
each small and with a seed of its own. kestle first runs over all of them with -j 1 and with -j J
(default 8), and the two outputs must be identical (the program stops otherwise). Then `kestle -q -j 1`
and `kestle -q -j J` run alternately R times (default 3): the lines give the median wall time and the
largest peak resident memory of each, and the ratio of the medians (-j 1 over -j J).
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


def timed_run(cmd):
    """(wall seconds, peak resident MB) of one run of cmd, its output thrown away."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        die(f"{cmd[0]} {' '.join(cmd[1:4])} ... failed in a timed run")
    return wall, usage.ru_maxrss / 1024  # kilobytes on Linux


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--kestle", default=os.path.join(BUILD, "ostrel", "kestle"))
    p.add_argument("--files", type=int, default=400)
    p.add_argument("--jobs", type=int, default=8)
    p.add_argument("--runs", type=int, default=3)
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
        results = {1: ([], []), a.jobs: ([], [])}
        for _ in range(a.runs):
            for j in (1, a.jobs):
                t, m = timed_run([a.kestle, "-q", "-j", str(j)] + paths)
                results[j][0].append(t)
                results[j][1].append(m)
        medians = {}
        for j, (times, peaks) in results.items():
            medians[j] = statistics.median(times)
            print(f"-j {j:>3}: {medians[j]:8.3f} s  {size / 1e6 / medians[j]:7.2f} MB/s  peak {max(peaks):7.1f} MB")
        print(f"-j 1 / -j {a.jobs}: {medians[1] / medians[a.jobs]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
