#!/usr/bin/env python3
"""Runs a kestle built to write a profile (OSTREL_PGO=generate) over the corpora that write the function
order: the generated corpora at small sizes and the acceptance files.

usage: bench/pgo_train.py --kestle KESTLE

The compiler's profile files are written where the build that made KESTLE says (OSTREL_PGO_DIR); the
build with OSTREL_PGO=use reads them. Each run's output is thrown away.
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import function_order  # noqa: E402  (the corpora)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--kestle", required=True)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="pgo_train.") as tmp:
        runs = []
        for i, gen in enumerate(function_order.CORPORA):
            path = os.path.join(tmp, f"corpus{i}.sv")
            with open(path, "w", encoding="utf-8") as out:
                subprocess.run([sys.executable, os.path.join(HERE, gen[0])] + gen[1:], check=True, stdout=out)
            runs.append([path])
        macros = os.path.join(tmp, "macros")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_macros.py"), "--modules", "100", "-o", macros],
                       check=True)
        runs.append(["-i", macros, os.path.join(macros, "top.sv")])
        for top in sorted(glob.glob(os.path.join(ROOT, "tests", "acceptance", "*", "top.sv"))):
            if not os.path.basename(os.path.dirname(top)).startswith("fail_"):
                runs.append(["-i", os.path.dirname(top), top])
        for args in runs:
            subprocess.run([a.kestle, "-q", "-j", "1"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f"pgo_train.py: {len(runs)} runs", file=sys.stderr)


if __name__ == "__main__":
    main()
