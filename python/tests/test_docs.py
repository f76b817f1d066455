"""The examples of docs/python.md, run in docs/examples: each must print what the page shows under it."""
import pathlib
import re
import subprocess
import sys

import pytest

PAGE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"
FENCE = re.compile(r"^```(python example|text output) (\w+)\n(.*?)^```$", re.M | re.S)


def blocks():
    programs, outputs = {}, {}
    for kind, name, body in FENCE.findall(PAGE.read_text()):
        (programs if kind == "python example" else outputs)[name] = body
    assert programs.keys() == outputs.keys(), "every example needs its output block"
    return [(name, programs[name], outputs[name]) for name in programs]


@pytest.mark.parametrize("name, program, output", blocks(), ids=[b[0] for b in blocks()])
def test_example(name, program, output):
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                         cwd=PAGE.parent / "examples")
    assert run.returncode == 0, run.stderr
    assert run.stdout == output
