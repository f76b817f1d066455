#!/usr/bin/env python3
"""Tests of the node schema generator: kind numbering, and the refusals that name their culprit."""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "gen_nodes.py")

CORE = """namespace special_node kinds 990..992
record Symbol = loc: Locate, ws: Vec<WhiteSpace>
record Keyword = loc: Locate, ws: Vec<WhiteSpace>
union WhiteSpace = Space: Locate | Comment
"""
COMMENT = "namespace general::comments kinds 375\nrecord Comment = loc: Locate\n"


def run(*schemas):
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, text in enumerate((CORE, COMMENT) + schemas):
            d = os.path.join(tmp, f"ns{i}")
            os.makedirs(d)
            paths.append(os.path.join(d, "file.nodes"))
            with open(paths[-1], "w") as f:
                f.write(text)
        out = os.path.join(tmp, "out")
        p = subprocess.run([sys.executable, GENERATOR, out] + paths, capture_output=True, text=True)
        kinds = open(os.path.join(out, "node_kinds.def")).read() if p.returncode == 0 else ""
        return p.returncode, p.stderr, kinds, p.stdout


class Generator(unittest.TestCase):
    def test_kinds_follow_file_order_inside_the_range(self):
        rc, err, kinds, _ = run("namespace a::b kinds 10..12\nrecord X = k: Keyword\n"
                             "union Y = One: X | Two: X\n")
        self.assertEqual(rc, 0, err)
        self.assertIn("OSTREL_NODE(10, X, ::ostrel::X)", kinds)
        self.assertIn("OSTREL_NODE(11, Y, ::ostrel::Y)", kinds)
        self.assertIn("OSTREL_NODE(992, WhiteSpace, ::ostrel::WhiteSpace)", kinds)

    def test_refusals_name_the_culprit(self):
        cases = [
            ("overflow", "namespace a kinds 10..10\nrecord X = k: Keyword\nrecord Y = k: Keyword\n",
             ["overflow", "Y", "10..10"]),
            ("duplicate", "namespace a kinds 10..20\nrecord X = k: Keyword\nunion X = Keyword\n",
             ["duplicate", "X"]),
            ("duplicate of a core type", "namespace a kinds 10..20\nrecord Symbol = k: Keyword\n",
             ["duplicate", "Symbol"]),
            ("unknown", "namespace a kinds 10..20\nrecord X = k: Keyword, y: Opt<Nowhere>\n",
             ["unknown type Nowhere", "X"]),
            ("by-value cycle", "namespace a kinds 10..20\nrecord X = y: Opt<Y>\nrecord Y = x: Tuple<Symbol, X>\n",
             ["cycle", "X -> Y -> X"]),
            ("cycle through a wrapper", "namespace a kinds 10..20\nrecord X = p: Paren<X>\n", ["cycle", "X -> X"]),
            ("two cases of one name", "namespace a kinds 10..20\nunion U = Keyword | Keyword\n",
             ["U", "Keyword"]),
            ("overlapping ranges", "namespace a kinds 370..380\nrecord X = k: Keyword\n", ["overlaps"]),
        ]
        for what, schema, words in cases:
            with self.subTest(what):
                rc, err, _, _ = run(schema)
                self.assertEqual(rc, 1)
                for w in words:
                    self.assertIn(w, err)

    def test_notes_name_the_ranges_not_yet_full(self):
        rc, err, _, notes = run("namespace a::b kinds 10..12\nrecord X = k: Keyword\n",
                                "namespace a::c kinds 13..20\npending Y\nrecord Z = k: Keyword\n",
                                "namespace a::d kinds 21..21\nrecord W = k: Keyword\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual(notes.splitlines(), [
            "gen_nodes: note: kinds 1..9: no schema declares them yet",
            "gen_nodes: note: a::b (kinds 10..12) not yet full: 1 of 3 declared",
            "gen_nodes: note: a::c (kinds 13..20) not yet full: 1 of 8 declared",
            "gen_nodes: note: kinds 22..374: no schema declares them yet",
            "gen_nodes: note: kinds 376..989: no schema declares them yet",
            "gen_nodes: note: kinds 993..1242: no schema declares them yet",
        ])

    def test_pointers_break_cycles(self):
        rc, err, _, _ = run("namespace a kinds 10..20\nrecord X = ys: Vec<Y>, b: Opt<Box<X>>\n"
                         "record Y = x: Opt<X>\nunion U = X | Y\n")
        self.assertEqual(rc, 0, err)


if __name__ == "__main__":
    unittest.main()
