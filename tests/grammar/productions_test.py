#!/usr/bin/env python3
"""Checks the productions file against the rule table: every production has its rule, every rule is a
production or a helper that names the production it serves, and no name is both.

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


def main(argv):
    parse_rule = argv[0]
    path = argv[1] if len(argv) > 1 else sentences.DEFAULT_PRODUCTIONS
    try:
        grammar = sentences.Grammar(path)
    except sentences.BnfError as e:
        print(f"FAIL: {e}")
        return 1
    rules = set(subprocess.run([parse_rule, "--list"], stdout=subprocess.PIPE, check=True).stdout.decode().split())
    found = problems(grammar, rules)
    for p in found:
        print(f"FAIL: {p}")
    print(f"{len(grammar.order)} productions, {len(grammar.helpers)} helpers, {len(rules)} rules")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
