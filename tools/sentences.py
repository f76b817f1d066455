#!/usr/bin/env python3
"""Random sentences derived from the grammar's productions, each parsed by its production's rule.

usage: sentences.py [--all | START...] [--count N] [--seed S] [--depth D] [--tokens T]
                    [--parse-rule PATH] [--productions FILE] [--refusals FILE] [--show] [--print]
For each start production, makes COUNT random derivations (bounded by D nested productions and about
T tokens), with concrete terminals: identifiers that are not reserved words of the keyword version in
force, numbers of every base and size form, strings with escapes, and random white space and comments
between tokens (nothing inside the productions the productions file marks %lexical, blanks only inside
those it marks %directive). Every sentence is parsed by `parse_rule --batch START`. A refused sentence
is put on the production at fault: the text of every production derived inside it is parsed again by
that production's own rule, and the innermost one refused is at fault (the start itself when none is).
The report gives per production the sentences made, parsed whole and refused, then the refusals outside
the refusals file by the production at fault, with the shortest text of each kind (a kind is where the
parse stops: the failure or the end of what was consumed, and the text there). The exit status is 1
when a refusal is outside the list, 0 otherwise (2 on a usage error). --print writes the sentences
instead of parsing them.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PRODUCTIONS = os.path.join(HERE, "..", "tests", "grammar", "productions.bnf")
DEFAULT_REFUSALS = os.path.join(HERE, "..", "tests", "grammar", "refusals.txt")
DELIMITER = "%%"


class BnfError(Exception):
    pass


# The expression forms: ("alt", [seq...]), ("seq", [item...]), ("opt", alt), ("rep", alt),
# ("term", text), ("ref", name).
ESCAPES = {"n": "\n", "t": "\t"}
TOKEN = re.compile(r'\s*(?:("(?:[^"\\]|\\.)*")|(::=|[|\[\]{}()])|([A-Za-z_][A-Za-z0-9_]*))')


def tokenize(text, where):
    out, i = [], 0
    text = text.rstrip()
    while i < len(text):
        m = TOKEN.match(text, i)
        if not m or m.end() == i:
            raise BnfError(f"{where}: cannot read {text[i:i + 20]!r}")
        i = m.end()
        if m.group(1):
            out.append(("term", re.sub(r"\\(.)", lambda e: ESCAPES.get(e.group(1), e.group(1)),
                                       m.group(1)[1:-1])))
        elif m.group(2):
            out.append(("meta", m.group(2)))
        else:
            out.append(("ref", m.group(3)))
    return out


def parse_expr(tokens, where):
    pos = 0

    def alt(close):
        nonlocal pos
        seqs = [seq(close)]
        while pos < len(tokens) and tokens[pos] == ("meta", "|"):
            pos += 1
            seqs.append(seq(close))
        return ("alt", seqs)

    def seq(close):
        nonlocal pos
        items = []
        while pos < len(tokens):
            kind, val = tokens[pos]
            if kind == "meta" and val in ("|", close):
                break
            pos += 1
            if kind == "meta":
                if val not in "[{(":
                    raise BnfError(f"{where}: unexpected {val}")
                inner = alt({"[": "]", "{": "}", "(": ")"}[val])
                if pos >= len(tokens):
                    raise BnfError(f"{where}: {val} not closed")
                pos += 1
                items.append(({"[": "opt", "{": "rep", "(": "group"}[val], inner))
            else:
                items.append((kind, val))
        return ("seq", items)

    e = alt(None)
    if pos != len(tokens):
        raise BnfError(f"{where}: unexpected {tokens[pos][1]}")
    return e


class Grammar:
    """The productions file: productions, inline productions, helpers and generator-made tokens."""

    def __init__(self, path):
        self.rules = {}  # name -> expression
        self.text = {}  # name -> production text
        self.inline = set()  # productions that no rule of their own implements
        self.helpers = {}  # rule -> the production it serves
        self.tokens = set()  # productions whose sentences the generator makes itself
        self.lexical = set()  # productions whose sentences are one token: nothing between their parts
        self.directive = set()  # productions read on one line: only blanks between their tokens
        self.order = []
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        entries, cur = [], None
        for n, line in enumerate(lines, 1):
            if not line.strip() or line.startswith("#"):
                cur = None
                continue
            if line[0].isspace():
                if cur is None:
                    raise BnfError(f"{path}:{n}: a continuation without a production")
                cur[1] += " " + line.strip()
                continue
            cur = [n, line.strip()]
            entries.append(cur)
        for n, text in entries:
            where = f"{path}:{n}"
            if text.startswith("%helpers "):
                head, _, names = text[len("%helpers "):].partition(":")
                for h in names.split():
                    if h in self.helpers:
                        raise BnfError(f"{where}: helper {h} listed twice")
                    self.helpers[h] = head.strip()
                continue
            if text.startswith("%tokens "):
                self.tokens.update(text.split()[1:])
                continue
            if text.startswith("%lexical "):
                self.lexical.update(text.split()[1:])
                continue
            if text.startswith("%directive "):
                self.directive.update(text.split()[1:])
                continue
            inline = text.startswith("%inline ")
            if inline:
                text = text[len("%inline "):]
            name, sep, body = text.partition("::=")
            name = name.strip()
            if not sep or not re.fullmatch(r"[a-z_][a-z0-9_]*", name):
                raise BnfError(f"{where}: not a production: {text[:40]!r}")
            if name in self.rules:
                raise BnfError(f"{where}: {name} defined twice")
            self.rules[name] = parse_expr(tokenize(body, where), where)
            self.text[name] = body.strip()
            self.order.append(name)
            if inline:
                self.inline.add(name)
        for name in self.tokens | self.lexical | self.directive:
            if name not in self.rules:
                raise BnfError(f"{path}: {name} is named in a % line but has no production")
        for name, e in self.rules.items():
            for r in refs(e):
                if r not in self.rules:
                    raise BnfError(f"{path}: {name} names {r}, which has no production")
        self.height = self._heights()

    def _heights(self):
        """The least derivation depth of every production (tokens count as depth 1)."""
        inf = float("inf")
        h = {n: (1 if n in self.tokens else inf) for n in self.rules}

        def eh(e):
            kind = e[0]
            if kind == "alt":
                return min(eh(s) for s in e[1])
            if kind == "seq":
                return max([eh(i) for i in e[1]], default=0)
            if kind in ("opt", "rep"):
                return 0
            if kind == "group":
                return eh(e[1])
            if kind == "term":
                return 0
            return h[e[1]]

        changed = True
        while changed:
            changed = False
            for n, e in self.rules.items():
                if n in self.tokens:
                    continue
                v = 1 + eh(e)
                if v < h[n]:
                    h[n], changed = v, True
        # Once the heights are settled, the height of an expression is fixed: keep it.
        memo = {}

        def settled(e):
            key = id(e)
            if key not in memo:
                memo[key] = (eh(e), e)
            return memo[key][0]

        self._eh = settled
        return h


def refs(e):
    kind = e[0]
    if kind == "ref":
        yield e[1]
    elif kind in ("alt", "seq"):
        for x in e[1]:
            yield from refs(x)
    elif kind in ("opt", "rep", "group"):
        yield from refs(e[1])


class Refusals:
    """The refusals file: per production a reason, whether it is deliberate or a known fault, and the
    productions the generator derives instead to avoid it."""

    def __init__(self, path, grammar):
        self.entries = {}  # production -> (section, reason), the deliberate ones
        self.known = {}  # production -> reason: the known faults, to be fixed
        self.known_text = []  # (production, pattern): a known fault's refusals, by their text
        self.derive = {}  # production -> expression used in its place
        self.skip = {}  # production -> compiled pattern of sentences not made
        self.follow = {}  # production -> the text put after its sentences, which its rule must leave
        self.glue = {}  # production -> a terminal of its own that touches the token before it
        self.constrained = set()  # productions whose entry names a constraint that avoids the refusal
        section, cur = "deliberate", None
        if not path or not os.path.exists(path):
            return
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                line = line.rstrip("\n")
                where = f"{path}:{n}"
                if not line.strip() or line.startswith("#"):
                    continue
                if line.startswith("[") and line.rstrip().endswith("]"):
                    section = line.strip()[1:-1]
                    if section not in ("deliberate", "known faults, to be fixed"):
                        raise BnfError(f"{where}: unknown section {section}")
                    continue
                if not line[0].isspace():
                    name, _, reason = line.partition(":")
                    name = name.strip()
                    if name not in grammar.rules:
                        raise BnfError(f"{where}: {name} is no production")
                    if not reason.strip():
                        raise BnfError(f"{where}: {name} has no reason")
                    if section != "deliberate":
                        if name in self.known:
                            raise BnfError(f"{where}: {name} listed twice")
                        self.known[name] = reason.strip()
                        cur = ("known", name)
                        continue
                    if name in self.entries:
                        raise BnfError(f"{where}: {name} listed twice")
                    self.entries[name] = (section, reason.strip())
                    cur = name
                    continue
                key, _, val = line.strip().partition(" ")
                if cur is None:
                    raise BnfError(f"{where}: a constraint before any production")
                if isinstance(cur, tuple):
                    # A known fault may name its family by the text of its refusals, wherever they fall.
                    if key != "text":
                        raise BnfError(f"{where}: a known fault takes only text REGEX")
                    self.known_text.append((cur[1], re.compile(val)))
                    continue
                if key in ("derive", "skip", "follow", "glue"):
                    self.constrained.add(cur)
                if key == "derive":
                    target, sep, body = val.partition("::=")
                    target = target.strip()
                    if not sep or target not in grammar.rules:
                        raise BnfError(f"{where}: derive needs a production: {val[:40]!r}")
                    self.derive[target] = parse_expr(tokenize(body, where), where)
                elif key == "skip":
                    self.skip[cur] = re.compile(val)
                elif key == "follow":
                    self.follow[cur] = val
                elif key == "glue":
                    self.glue[cur] = val
                else:
                    self.entries[cur] = (self.entries[cur][0], self.entries[cur][1] + " " + line.strip())


# Terminals made concrete.
IDENT_AVOID = {"s", "ms", "us", "ns", "ps", "fs", "step", "randomize", "sample", "std", "option",
               "type_option", "e", "E"}


class Maker:
    def __init__(self, grammar, refusals, keywords, rng, depth, tokens):
        self.g, self.r, self.kw, self.rng = grammar, refusals, keywords, rng
        self.max_depth, self.max_tokens = depth, tokens
        self.idents = [w for w in self._ident_pool() if w not in keywords and w not in IDENT_AVOID]

    def _ident_pool(self):
        pool = [c for c in "abcdfgklmnpqrtuvwy"] + ["x1", "q_2", "data", "clk", "rst_n", "_t", "v$", "Aa"]
        return pool

    def sentence(self, start):
        """The tokens of one derivation of start, the separator kind before each, the productions
        used, and the spans (name, first token, end token) of the productions derived."""
        self.toks, self.modes, self.used, self.spans, self.line = [], [], set(), [], 0
        self.expand_ref(start, 0)
        return Sentence(self.toks, self.modes, self.used, self.spans)

    def expr_of(self, name):
        return self.r.derive.get(name, self.g.rules[name])

    def tight(self, depth):
        return depth >= self.max_depth or len(self.toks) >= self.max_tokens

    def emit(self, text, glued=False):
        # A backtick and the name after it are one directive token; a directive's tokens share a line.
        glued = glued or (self.toks and self.toks[-1] == "`")
        self.modes.append("glue" if glued else "line" if self.line else "any")
        self.toks.append(text)

    def expand_ref(self, name, depth):
        self.used.add(name)
        first = len(self.toks)
        self.line += name in self.g.directive
        if name in self.g.tokens:
            self.emit(self.token(name))
        else:
            self.expand(self.expr_of(name), depth + 1, name)
        self.line -= name in self.g.directive
        if name in self.g.lexical and len(self.toks) > first + 1:
            self.toks[first:] = ["".join(self.toks[first:])]
            self.modes[first + 1:] = []
            self.spans = [sp for sp in self.spans if sp[1] < first]
        self.spans.append((name, first, len(self.toks)))

    def expand(self, e, depth, owner):
        kind = e[0]
        if kind == "alt":
            seqs = e[1]
            if self.tight(depth):
                best = min(self.g._eh(s) for s in seqs)
                seqs = [s for s in seqs if self.g._eh(s) == best]
            self.expand(self.rng.choice(seqs), depth, owner)
        elif kind == "seq":
            for item in e[1]:
                self.expand(item, depth, owner)
        elif kind == "group":
            self.expand(e[1], depth, owner)
        elif kind == "opt":
            if not self.tight(depth) and self.rng.random() < 0.5:
                self.expand(e[1], depth, owner)
        elif kind == "rep":
            if not self.tight(depth):
                for _ in range(self.rng.choice((0, 0, 1, 1, 2, 3))):
                    self.expand(e[1], depth, owner)
        elif kind == "term":
            self.emit(e[1], self.r.glue.get(owner) == e[1])
        else:
            self.expand_ref(e[1], depth)

    # The productions whose sentences are made here rather than derived.
    def token(self, name):
        rng = self.rng
        if name == "simple_identifier":
            return rng.choice(self.idents)
        if name == "escaped_identifier":
            return "\\" + rng.choice(["a+b", "bus[3]", "x", "{q}", "clk*"]) + " "
        if name == "system_tf_identifier":
            return rng.choice(["$display", "$bits", "$f", "$my_task", "$x1"])
        if name == "c_identifier":
            return rng.choice(["c_fn", "f", "_c1"])
        if name in ("unsigned_number", "size", "non_zero_unsigned_number"):
            return rng.choice(["1", "7", "12", "1_0", "3"]) if name != "unsigned_number" else rng.choice(
                ["0", "1", "7", "12", "1_000", "0_1"])
        if name == "decimal_number":
            return rng.choice(["5", "1_0", "'d7", "4'd3", "8'sd255", "'dx", "4'dz", "'D1_2", "2'Sdx_",
                               "16'd ?", "3 'd 2"])
        if name == "binary_number":
            return rng.choice(["'b0", "4'b10x1", "2'sb1z", "'B1_0", "8'b????_0000", "1 'b 1", "'bx"])
        if name == "octal_number":
            return rng.choice(["'o7", "6'o17", "3'so?", "'O1_x", "2 'o 3"])
        if name == "hex_number":
            return rng.choice(["'hf", "8'hFF", "12'shz_0", "'Ha?", "4 'h x"])
        if name == "real_number":
            return rng.choice(["1.5", "0.0", "2e10", "3.0E-2", "1_0.2_5", "4e+3"])
        if name == "fixed_point_number":
            return rng.choice(["1.5", "0.25", "10.0"])
        if name == "unbased_unsized_literal":
            return rng.choice(["'0", "'1", "'x", "'z", "'X", "'Z"])
        if name == "string_literal":
            return rng.choice(['""', '"a"', '"hi there"', '"q\\"t"', '"\\n\\t\\\\"', '"\\x41\\101"',
                               '"%0d: %s"'])
        if name in ("binary_value", "octal_value", "hex_value"):
            return {"binary_value": "10x", "octal_value": "17", "hex_value": "fz"}[name]
        if name in ("decimal_base", "binary_base", "octal_base", "hex_base"):
            return "'" + rng.choice(["", "s", "S"]) + {"decimal_base": "d", "binary_base": "b",
                                                      "octal_base": "o", "hex_base": "h"}[name]
        raise BnfError(f"no maker for token {name}")


SPACE = [" "] * 8 + ["  ", "\n", "\t", " /* c */ ", " // c\n", "\n  "]
LINE_SPACE = [" "] * 6 + ["  ", "\t"]
OPEN_CLOSE = set("()[]{},;")


class Sentence:
    """One derivation: its tokens, the separator chosen before each, and its productions' spans."""

    def __init__(self, toks, modes, used, spans):
        self.toks, self.modes, self.used, self.spans = toks, modes, used, spans
        self.seps = [""] * len(toks)
        self.text = ""

    def join(self, rng, trail=True):
        """Puts random white space and comments between the tokens (blanks only inside a directive,
        none after a backtick); none at the start, some at the end at times."""
        out = []
        for i, t in enumerate(self.toks):
            sep = ""
            if i and self.modes[i] != "glue":
                prev = self.toks[i - 1]
                tight = ((prev[-1] in OPEN_CLOSE) != (t[0] in OPEN_CLOSE) and "*" not in (prev[-1], t[0])
                         and prev[-1] not in "'\\ \n" and rng.random() < 0.3)
                if not tight:
                    sep = rng.choice(LINE_SPACE if self.modes[i] == "line" else SPACE)
            self.seps[i] = sep
            out.append(sep + t)
        if self.toks and trail and rng.random() < 0.2:
            out.append(rng.choice([" ", "\n", " // end\n"]))
        self.text = "".join(out)
        return self.text

    def part(self, first, end):
        """The text of tokens first..end, with the separators between them as in the sentence."""
        return "".join((self.seps[i] if i > first else "") + self.toks[i] for i in range(first, end))


def kind_of(text, result):
    """Where a refusal stops: ("failed", excerpt) or ("stops", excerpt)."""
    m = re.match(r"(consumed|failed at) (\d+)", result)
    at = int(m.group(2))
    word = "stops before" if m.group(1) == "consumed" else "fails at"
    rest = text[at:].lstrip()
    tok = re.match(r"[A-Za-z_$\\][A-Za-z0-9_$]*|\d+|'\{|\S", rest)
    return f"{word} {tok.group(0) if tok else 'the end'}"


def run_batch(parse_rule, jobs, version=None):
    """The results of parse_rule on the (rule, text) pairs, in one process."""
    out, rule = [], None
    for r, t in jobs:
        if r != rule:
            out.append(f"{DELIMITER} {r}\n")
            rule = r
        out.append(t + "\n" + DELIMITER + "\n")
    first = jobs[0][0] if jobs else "source_text"
    cmd = [parse_rule, "--batch"] + (["--version", version] if version else []) + [first]
    p = subprocess.run(cmd, input="".join(out).encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise BnfError(f"parse_rule: {p.stderr.decode().strip()}")
    lines = p.stdout.decode().splitlines()
    if len(lines) != len(jobs):
        raise BnfError(f"parse_rule: {len(lines)} results for {len(jobs)} sentences")
    return lines


def keywords_of(parse_rule, version):
    p = subprocess.run([parse_rule, "--keywords"] + ([version] if version else []), stdout=subprocess.PIPE,
                       check=True)
    return set(p.stdout.decode().split())


def main(argv):
    ap = argparse.ArgumentParser(description="Random sentences of the grammar's productions, parsed.")
    ap.add_argument("start", nargs="*")
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--depth", type=int, default=9)
    ap.add_argument("--tokens", type=int, default=30)
    ap.add_argument("--parse-rule", default=None)
    ap.add_argument("--productions", default=DEFAULT_PRODUCTIONS)
    ap.add_argument("--refusals", default=DEFAULT_REFUSALS)
    ap.add_argument("--version", default=None, help="the keyword version in force")
    ap.add_argument("--print", action="store_true", help="print the sentences, parse none")
    ap.add_argument("--show", type=int, default=1, help="refused sentences shown per kind")
    args = ap.parse_args(argv)
    try:
        g = Grammar(args.productions)
        ref = Refusals(args.refusals, g)
    except BnfError as e:
        print(f"sentences.py: {e}", file=sys.stderr)
        return 2
    starts = [n for n in g.order if n not in g.tokens] if args.all else args.start
    for s in starts:
        if s not in g.rules:
            print(f"sentences.py: no production {s}", file=sys.stderr)
            return 2
    parse_rule = args.parse_rule
    if not args.print and not parse_rule:
        print("sentences.py: --parse-rule PATH is needed to parse", file=sys.stderr)
        return 2
    kws = keywords_of(parse_rule, args.version) if parse_rule else set()
    began = time.time()
    run = Run(g, ref, parse_rule, args.version)
    todo = []
    for start in starts:
        rng = random.Random(f"{args.seed}:{start}")
        mk = Maker(g, ref, kws, rng, args.depth, args.tokens)
        made = []
        skip = ref.skip.get(start)
        for _ in range(args.count):
            sent = mk.sentence(start)
            sent.join(rng, trail=start not in g.lexical and start not in g.directive)
            if skip and skip.search(sent.text):
                continue
            made.append(sent)
        if args.print:
            for sent in made:
                print(sent.text + "\n" + DELIMITER)
        elif start not in g.inline:
            todo.append((start, made))
    if args.print:
        return 0
    run.parse(todo)
    run.blame()
    return run.report(args.show, time.time() - began)


def whole(result, text):
    return result == f"consumed {len(text.encode())}"


class Run:
    """The sentences of every start production parsed, and each refusal put on the production at fault:
    the innermost derived production whose own text its rule refuses."""

    def __init__(self, grammar, refusals, parse_rule, version):
        self.g, self.r, self.parse_rule, self.version = grammar, refusals, parse_rule, version
        self.lines = []  # (start, made, whole, deliberate, known)
        self.refused = []  # (start, sentence, result) of the refusals no deliberate entry covers

    def with_follow(self, name, text):
        # The follower goes after a blank; an empty text is the follower alone.
        follow = self.r.follow.get(name)
        return (text + " " if text else "") + follow if follow else text

    def parse(self, starts):
        """Parses the sentences of every (start, sentences) pair; a deliberate refusal that no constraint
        avoids covers every sentence deriving its production."""
        jobs = [(start, self.with_follow(start, s.text)) for start, made in starts for s in made]
        results = iter(run_batch(self.parse_rule, jobs, self.version))
        for start, made in starts:
            n_whole = n_deliberate = 0
            for sent in made:
                res = next(results)
                if whole(res, self.with_follow(start, sent.text)):
                    n_whole += 1
                elif any(u in self.r.entries and u not in self.r.constrained for u in sent.used):
                    n_deliberate += 1
                else:
                    self.refused.append((start, sent, res))
            self.lines.append([start, len(made), n_whole, n_deliberate, 0])

    def blame(self):
        """Parses the text of every production derived inside a refused sentence by its own rule; the
        shortest refused one is the refusal's production at fault, else the start itself."""
        asks = {}  # rule -> [(refusal index, first, end, text)]
        for n, (start, sent, _) in enumerate(self.refused):
            for name, first, end in sent.spans:
                if end == first or ((first, end) == (0, len(sent.toks)) and name == start) or name in self.g.inline:
                    continue
                if name in self.g.tokens and name not in self.g.rules:
                    continue
                asks.setdefault(name, []).append((n, first, end, self.with_follow(name, sent.part(first, end))))
        self.fault = [(start, start, sent.text, res) for start, sent, res in self.refused]
        best = {}
        items = [(rule, item) for rule, its in sorted(asks.items()) for item in its]
        results = run_batch(self.parse_rule, [(rule, it[3]) for rule, it in items], self.version)
        for (rule, (n, first, end, text)), res in zip(items, results):
            if whole(res, text):
                continue
            size = end - first
            if n not in best or size < best[n][0]:
                best[n] = (size, rule, text, res)
        for n, (_, rule, text, res) in best.items():
            self.fault[n] = (self.refused[n][0], rule, text, res)

    def report(self, show, seconds):
        by_start = {line[0]: line for line in self.lines}
        kinds = {}  # production at fault -> kind -> [texts]
        outside = 0
        for start, culprit, text, res in self.fault:
            if culprit in self.r.entries:
                by_start[start][3] += 1
                continue
            if culprit in self.r.known or any(p.search(text) for _, p in self.r.known_text):
                by_start[start][4] += 1
                continue
            outside += 1
            k = kind_of(text, res) if "not lossless" not in res else "not lossless"
            kinds.setdefault(culprit, {}).setdefault(k, []).append(text)
        totals = [sum(line[i] for line in self.lines) for i in range(1, 5)]
        for start, made, n_whole, deliberate, known in self.lines:
            line = f"{start}: made {made}, whole {n_whole}, refused {made - n_whole}"
            if deliberate or known:
                line += f" (deliberate {deliberate}, known faults {known})"
            print(line)
        if kinds:
            print("refused outside the list, by the production at fault:")
        for culprit, ks in sorted(kinds.items()):
            print(f"{culprit}: {sum(len(t) for t in ks.values())}")
            for k, texts in sorted(ks.items()):
                texts.sort(key=lambda t: (len(t), t))
                for t in texts[:show]:
                    print(f"  {k} ({len(texts)}): {t!r}")
        print(f"all: made {totals[0]}, whole {totals[1]}, refused {totals[0] - totals[1]} (deliberate "
              f"{totals[2]}, known faults {totals[3]}, outside the list {outside}) in {seconds:.1f} s")
        if kinds:
            print("refused outside the list: " + " ".join(sorted(kinds)))
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
