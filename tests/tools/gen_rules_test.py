#!/usr/bin/env python3
"""Tests of the rule collector: checks against the guarded list, repeated keys, guard slots, table parts."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "gen_rules.py")


def run_versions(versions, listed=""):
    """Runs the collector on each version of the sources ({path under src/: text}) in turn, into one
    output directory, with the guarded list `listed`; gives the exit status, the error text and the
    files written ({name: text}) after each."""
    with tempfile.TemporaryDirectory() as tmp:
        src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
        guarded = os.path.join(src, "guarded_rules.txt")
        os.makedirs(src)
        with open(guarded, "w") as f:
            f.write(listed)
        results = []
        for sources in versions:
            paths = []
            for rel, text in sorted(sources.items()):
                paths.append(os.path.join(src, rel))
                os.makedirs(os.path.dirname(paths[-1]), exist_ok=True)
                with open(paths[-1], "w") as f:
                    f.write(text)
            p = subprocess.run([sys.executable, GENERATOR, out, src, guarded] + paths, capture_output=True,
                               text=True)
            written = {}
            for name in os.listdir(out) if os.path.isdir(out) else []:
                with open(os.path.join(out, name)) as f:
                    written[name] = f.read()
            results.append((p.returncode, p.stderr, written))
        return results


def run(sources, listed=""):
    return run_versions([sources], listed)[0]


def slots(header):
    return dict((name, int(n)) for name, n in re.findall(r"uint32_t (\w+) = (\d+);", header))


class Checks(unittest.TestCase):
    def test_refusals_name_file_line_and_rule(self):
        cases = [
            ("guarded but not listed", {"a/x.cpp": "\nOSTREL_GUARDED_RULE(X, x_binary) {\n"}, "",
             ["x.cpp:2:", "x_binary", "not in the guarded list"]),
            ("guarded under a key that is not listed",
             {"a/x.cpp": "OSTREL_GUARDED_RULE_KEY(X, x_, \"x\") {\n"}, "x_\n", ["x.cpp:1:", "x_", "\"x\""]),
            ("listed but built without the guard", {"a/x.cpp": "OSTREL_RULE(X, x) {\n"}, "# area\nx\n",
             ["x.cpp:1:", "rule x", "without the guard", "guarded_rules.txt:2"]),
            ("listed but a plain rule", {"a/x.cpp": "OSTREL_PLAIN_RULE(X, x) {\n"}, "x\n",
             ["x.cpp:1:", "rule x", "without the guard"]),
            ("listed key built under another name", {"a/x.cpp": "OSTREL_RULE_KEY(X, x_, \"x\") {\n"}, "x\n",
             ["x.cpp:1:", "rule x_", "without the guard"]),
            ("two rules with one key",
             {"a/x.cpp": "OSTREL_RULE(X, x) {\n", "b/y.cpp": "\n\nOSTREL_RULE_KEY(X, y, \"x\") {\n"}, "",
             ["y.cpp:3:", "rule y", "\"x\"", "x.cpp:1"]),
            ("two rules with one name",
             {"a/x.cpp": "OSTREL_RULE(X, x) {\n", "b/y.cpp": "OSTREL_PLAIN_RULE(Y, x) {\n"}, "",
             ["y.cpp:1:", "rule x", "also defined", "x.cpp:1"]),
            ("OSTREL_KEY in a grammar source",
             {"a/x.cpp": "OSTREL_RULE(X, x) {\n  return memoized<X>(OSTREL_KEY(\"x_form\"), s, body);\n"}, "",
             ["x.cpp:2:", "OSTREL_KEY"]),
            ("a key listed twice", {}, "x\ny\nx\n", ["guarded_rules.txt:3:", "x", "also listed"]),
            ("not a key on the list", {}, "x y\n", ["guarded_rules.txt:1:", "x y"]),
            ("more than 127 listed", {}, "".join(f"k{i}\n" for i in range(128)), ["128", "127"]),
        ]
        for what, sources, listed, words in cases:
            with self.subTest(what):
                rc, err, _ = run(sources, listed)
                self.assertEqual(rc, 1, err)
                self.assertTrue(err.startswith("gen_rules: error: "), err)
                for w in words:
                    self.assertIn(w, err)

    def test_accepted(self):
        cases = [
            ("a listed rule not written yet", {"a/x.cpp": "OSTREL_RULE(X, y) {\n"}, "x\n"),
            ("OSTREL_KEY in the framework", {"framework/memo.cpp": "#define K OSTREL_KEY(\"k\")\n"}, ""),
            ("127 listed", {}, "".join(f"k{i}\n" for i in range(127))),
        ]
        for what, sources, listed in cases:
            with self.subTest(what):
                rc, err, _ = run(sources, listed)
                self.assertEqual(rc, 0, err)

    def test_slots_follow_the_list_and_name_the_function(self):
        rules = ("OSTREL_GUARDED_RULE(X, first) {\nOSTREL_GUARDED_RULE_KEY(Y, default_, \"default\") {\n"
                 "OSTREL_RULE(Z, plain) {\n")
        rc, err, out = run({"a/x.cpp": rules},
                           "# one area\nlater\nfirst  # a comment\n\n# another\ndefault\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual(slots(out["guard_slots.hpp"]), {"first": 0, "default_": 1, "kGuardSlotsUsed": 2})


class TableParts(unittest.TestCase):
    def test_a_new_rule_rewrites_its_own_part_only(self):
        before = {"a/x.cpp": "OSTREL_RULE(X, x) {\n", "b/y.cpp": "OSTREL_RULE(Y, y) {\n",
                  "framework/memo.cpp": "// no rules\n"}
        after = dict(before, **{"a/x.cpp": "OSTREL_RULE(X, x) {\nOSTREL_RULE(X, x_more) {\n"})
        (rc1, err1, out1), (rc2, err2, out2) = run_versions([before, after])
        self.assertEqual((rc1, rc2), (0, 0), err1 + err2)
        stems = ["a_x", "b_y", "framework_memo"]
        for stem in stems:
            self.assertIn(f"rule_table_{stem}.cpp", out1)
            self.assertIn(f"rule_table_{stem}()", out1["rule_table.cpp"])
        self.assertIn("&as_any_node<::ostrel::Y, &y>", out1["rule_table_b_y.cpp"])
        self.assertIn("x_more", out2["rule_table_a_x.cpp"])
        self.assertIn("x_more", out2["rules.hpp"])
        for name in ["rule_table.cpp", "rule_table_b_y.cpp", "rule_table_framework_memo.cpp"]:
            self.assertEqual(out1[name], out2[name], name)

    def test_entries_carry_the_memo_key(self):
        rc, err, out = run({"a/x.cpp": "OSTREL_RULE_KEY(X, x_, \"x\") {\nOSTREL_PLAIN_RULE(X, plain) {\n"})
        self.assertEqual(rc, 0, err)
        self.assertIn('{"x_", "x", &as_any_node<::ostrel::X, &x_>}', out["rule_table_a_x.cpp"])
        self.assertIn('{"plain", "",', out["rule_table_a_x.cpp"])

    def test_parts_of_one_name_are_refused(self):
        rc, err, _ = run({"a/b_c.cpp": "", "a_b/c.cpp": ""})
        self.assertEqual(rc, 1)
        self.assertIn("rule_table_a_b_c.cpp", err)


if __name__ == "__main__":
    unittest.main()
