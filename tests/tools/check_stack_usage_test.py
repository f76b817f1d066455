#!/usr/bin/env python3
"""Tests of the rule-body frame check on .su text in the forms g++ and clang write."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_stack_usage  # noqa: E402

# A rule body within the limit, so that every build has one.
BASE = "/src/a.cpp:10:1:ostrel::parser::PResult<ostrel::A> ostrel::parser::a_rule_body_(Span)\t512\tstatic\n"


def run(su_text, *args, stale=None, base=BASE):
    """Runs the check on a build directory whose one parser object has base + su_text as its .su (None: no
    .su); `stale` is the .su text of an object that the build no longer lists."""
    with tempfile.TemporaryDirectory() as build:
        objects = os.path.join(build, "ostrel-parser", "CMakeFiles", "ostrel-parser.dir", "src")
        os.makedirs(objects)
        for name, text in (("a.cpp", None if su_text is None else base + su_text), ("gone.cpp", stale)):
            if text is not None:
                open(os.path.join(objects, name + ".o"), "w").close()
                with open(os.path.join(objects, name + ".su"), "w") as f:
                    f.write(text)
        with open(os.path.join(build, "ostrel-parser", "stack_usage_objects.txt"), "w") as f:
            f.write("".join(os.path.join(objects, o) + "\n" for o in ("cmake_pch.hxx.gch", "a.cpp.o")))
        return check(build, *args)


def check(build, *args):
    """The check's exit status, standard output and standard error."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        rc = check_stack_usage.main([build] + list(args))
    return rc, out.getvalue(), err.getvalue()


def gcc(name, size, qualifiers="static", line=20):
    return f"/src/a.cpp:{line}:1:{name}\t{size}\t{qualifiers}\n"


RULE = "ostrel::parser::PResult<ostrel::B> ostrel::parser::b_rule_body_(Span)"


class Limit(unittest.TestCase):
    def test_a_frame_over_the_limit_fails_naming_it(self):
        rc, _, err = run(gcc(RULE, 2049, line=42))
        self.assertEqual(rc, 1)
        self.assertIn("/src/a.cpp:42: " + RULE, err)
        self.assertIn("2049 bytes", err)
        self.assertNotIn("a_rule_body_", err)

    def test_at_and_below_the_limit_pass(self):
        for size in (2048, 2047, 0):
            with self.subTest(size):
                self.assertEqual(run(gcc(RULE, size))[0], 0)
        self.assertEqual(run(gcc(RULE, 3000), "--limit", "3000")[0], 0)
        self.assertEqual(run(gcc(RULE, 600), "--limit", "511")[0], 1)

    def test_qualifiers(self):
        cases = [  # qualifiers, size, fails
            ("static", 4096, True),
            ("dynamic,bounded", 4096, True),
            ("dynamic,bounded", 100, False),
            ("dynamic", 16, True),  # unbounded: whatever its static part
        ]
        for qualifiers, size, fails in cases:
            with self.subTest(qualifiers=qualifiers, size=size):
                rc, _, err = run(gcc(RULE, size, qualifiers))
                self.assertEqual(rc, int(fails), err)
        self.assertIn("unbounded", run(gcc(RULE, 16, "dynamic"))[2])


class WhatIsChecked(unittest.TestCase):
    def test_checked_and_ignored_functions(self):
        lam = "ostrel::parser::b_rule_body_(Span)::<lambda(Span)>"
        cases = [  # .su line, checked
            (gcc(RULE, 9000), True),
            (gcc(lam, 9000), True),
            (gcc("ostrel::parser::PResult<T> ostrel::parser::memoized(RuleId, Span, F&&) "
                 "[with T = ostrel::B; F = PResult<ostrel::B> (*)(Span)]", 9000), True),
            (gcc("ostrel::parser::guarded<T, F>(RuleId, Span, F&&)::<lambda(Span)> [with T = ostrel::B; "
                 "F = PResult<ostrel::B> (*)(Span)]", 9000), True),
            (gcc("ostrel::parser::PResult<T> ostrel::parser::case_body(Span) [with U = ostrel::B; Tag = "
                 "ostrel::B::C; PResult<typename Tag::type> (* Body)(Span) = c_rule_body_]", 9000), True),
            # clang: mangled, with no column, and none at all for its own helpers
            ("/src/a.cpp:7:_ZN6ostrel6parserL12b_rule_body_ENS0_4SpanE\t9000\tstatic\n", True),
            ("/src/a.cpp:7:_ZZN6ostrel6parserL12b_rule_body_ENS0_4SpanEENK3$_0clES1_\t9000\tstatic\n", True),
            ("/src/a.cpp:7:_ZN6ostrel6parser8memoizedINS_1BEPFNS0_7PResultIS2_EENS0_4SpanEEEENS3_IT_EE"
             "jS5_OT0_\t9000\tstatic\n", True),
            ("/src/a.cpp:__clang_call_terminate\t9000\tstatic\n", False),
            ("/src/a.cpp:7:_ZN6ostrel6parser4listIZNS0_L12b_rule_body_ENS0_4SpanEE3$_0EEvS2_\t9000\tstatic\n",
             False),
            # not rule bodies, though a rule body's name or the protocol's appears in them
            (gcc("ostrel::parser::keyword(Span, std::string_view)", 9000), False),
            (gcc("ostrel::parser::list(Span, S&&, F&&) [with F = ostrel::parser::b_rule_body_(Span)::"
                 "<lambda(Span)>]", 9000), False),
            (gcc("ostrel::parser::memo_store(RuleId, Span)", 9000), False),
        ]
        for line, is_checked in cases:
            with self.subTest(line):
                rc, _, err = run(line)
                self.assertEqual(rc, int(is_checked), err)

    def test_the_stale_su_of_a_deleted_source_is_not_read(self):
        self.assertEqual(run("", stale=gcc(RULE, 9000))[0], 0)

    def test_nothing_to_check_is_an_error(self):
        with tempfile.TemporaryDirectory() as build:
            rc, _, err = check(build)
            self.assertEqual(rc, 2)
            self.assertIn("stack_usage_objects.txt", err)
        cases = [  # .su text, base, words of the error
            (None, BASE, ["a.cpp.su is missing"]),
            ("garbage\n", BASE, ["a.cpp.su:2", "garbage"]),
            (gcc("other()", 9000), "", ["no rule body"]),  # the bodies' naming changed
        ]
        for su, base, words in cases:
            with self.subTest(su):
                rc, _, err = run(su, base=base)
                self.assertEqual(rc, 2)
                for w in words:
                    self.assertIn(w, err)


class Report(unittest.TestCase):
    def test_the_largest_checked_frames_in_order(self):
        su = gcc(RULE, 900) + gcc("ostrel::parser::c_rule_body_(Span)", 700) + gcc("other()", 5000)
        rc, out, _ = run(su, "--report", "2")
        self.assertEqual(rc, 0)
        lines = out.splitlines()
        self.assertEqual(len(lines), 2)
        self.assertIn("b_rule_body_", lines[0])
        self.assertTrue(lines[0].lstrip().startswith("900"))
        self.assertIn("c_rule_body_", lines[1])


if __name__ == "__main__":
    unittest.main()
