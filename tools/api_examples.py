#!/usr/bin/env python3
"""The examples of the API page, so that the page cannot go stale.

`api_examples.py extract PAGE DIR` writes each block fenced as ```cpp example NAME to DIR/NAME.cpp and
the block fenced as ```text output NAME to DIR/NAME.out, and prints the names, one per line.
`api_examples.py check EXPECTED PROGRAM` runs the program and fails unless it exits with status 0 and
writes exactly the expected text.
"""
import difflib
import pathlib
import re
import subprocess
import sys

FENCE = re.compile(r"^```(cpp example|text output) (\w+)\n(.*?)^```$", re.M | re.S)


def extract(page, out_dir):
    out_dir.mkdir(parents=True, exist_ok=True)
    programs, outputs = {}, {}
    for kind, name, body in FENCE.findall(page.read_text()):
        table = programs if kind == "cpp example" else outputs
        if name in table:
            sys.exit(f"{page}: two blocks '{kind} {name}'")
        table[name] = body
    for name in programs:
        if name not in outputs:
            sys.exit(f"{page}: example {name} has no output block")
    for name in outputs:
        if name not in programs:
            sys.exit(f"{page}: output {name} has no example")
    for name, body in programs.items():
        write_if_changed(out_dir / f"{name}.cpp", body)
        write_if_changed(out_dir / f"{name}.out", outputs[name])
    print("\n".join(programs))


def write_if_changed(path, text):
    # An unchanged example keeps its time stamp, so that editing the page rebuilds only what changed.
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def check(expected_path, program):
    expected = expected_path.read_text()
    run = subprocess.run([program], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{program} exited with status {run.returncode}\n{run.stdout}{run.stderr}")
    if run.stdout != expected:
        diff = difflib.unified_diff(expected.splitlines(True), run.stdout.splitlines(True), "page", "program")
        sys.exit("the output differs from the page's:\n" + "".join(diff))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "extract":
        extract(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "check":
        check(pathlib.Path(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
