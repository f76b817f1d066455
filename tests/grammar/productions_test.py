#!/usr/bin/env python3
"""Checks the productions file against the rule table: every production has its rule, every rule is a
production or a helper that names the production it serves, and no name is both; and the batch mode of
parse_rule that the sentence generator runs.

usage: productions_test.py PARSE_RULE [PRODUCTIONS]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import sentences  # noqa: E402


def problems(grammar, rules):
    out = []
    for name in grammar.order:
        if name in grammar.inline:
            if name in rules:
                out.append(f"{name} is written inline but has a rule of its own")
        elif name not in rules:
            out.append(f"production {name} has no rule")
    for helper, served in sorted(grammar.helpers.items()):
        if helper not in rules:
            out.append(f"helper {helper} is no rule")
        if helper in grammar.rules:
            out.append(f"{helper} is both a production and a helper")
        if served not in grammar.rules or served in grammar.inline:
            out.append(f"helper {helper} serves {served}, which is no production with a rule")
    for rule in sorted(rules):
        if rule not in grammar.rules and rule not in grammar.helpers:
            out.append(f"rule {rule} has no production and is listed as no helper")
    return out


# (input, output) of parse_rule --batch identifier: texts ended by "%%" lines or the end of the input,
# "%% NAME" lines that change the rule, and a keyword version that each text starts from afresh.
BATCH_CASES = [
    ("a\n%%\nb c\n%%\n", ["consumed 1", "consumed 2"]),
    ("a\n%%\n%% expression\na +\nb\n%%\n1 +\n", ["consumed 1", "consumed 5", "consumed 2"]),
    ("\n%%\n%%\n", ["failed at 0", "failed at 0"]),
    ('%% compiler_directive\n`begin_keywords "1364-1995"\n%%\n%% identifier\nlogic\n%%\n',
     ["consumed 27", "failed at 5"]),
]


def batch_problems(parse_rule):
    out = []
    for given, want in BATCH_CASES:
        p = subprocess.run([parse_rule, "--batch", "identifier"], input=given.encode(), stdout=subprocess.PIPE)
        got = p.stdout.decode().splitlines()
        if p.returncode != 0 or got != want:
            out.append(f"batch {given!r}: {got} (status {p.returncode}), wanted {want}")
    return out


def main(argv):
    parse_rule = argv[0]
    path = argv[1] if len(argv) > 1 else sentences.DEFAULT_PRODUCTIONS
    try:
        grammar = sentences.Grammar(path)
    except sentences.BnfError as e:
        print(f"FAIL: {e}")
        return 1
    rules = set(subprocess.run([parse_rule, "--list"], stdout=subprocess.PIPE, check=True).stdout.decode().split())
    found = problems(grammar, rules) + batch_problems(parse_rule)
    for p in found:
        print(f"FAIL: {p}")
    print(f"{len(grammar.order)} productions, {len(grammar.helpers)} helpers, {len(rules)} rules")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
