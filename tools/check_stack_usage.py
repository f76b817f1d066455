#!/usr/bin/env python3
"""Fails when a rule body's stack frame is larger than a limit: rule bodies recurse, so their frames set how
deep input can nest.

usage: check_stack_usage.py BUILD_DIR [--limit BYTES] [--report N]
Reads the .su file that -fstack-usage writes beside each object of the ostrel-parser target. The objects
are those the build system lists in BUILD_DIR/ostrel-parser/stack_usage_objects.txt, so the object and .su
of a deleted source, which stay in the build directory, are never read. Checked are the rule bodies
(`<rule>_rule_body_`), whatever is local to one (its lambdas), and the memo protocol's instantiations
(`memoized`, `guarded`, `case_body` and their lambdas), into which a body is often inlined. A checked
frame larger than the limit fails, and so does one of unbounded dynamic size, whatever its static part.
--report N also prints the N largest checked frames.
Exit status: 0 all within the limit, 1 a frame too large, 2 nothing to check (not built, or no rule body
recognised).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from typing import NamedTuple

OBJECT_LIST = os.path.join("ostrel-parser", "stack_usage_objects.txt")
PROTOCOL = {"memoized", "guarded", "case_body"}
PROTOCOL_HEAD = re.compile(r"(?:^|[\s:])(?:memoized|guarded|case_body)[<(]")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# g++ writes `file:line:column:name`, the name demangled; clang writes `file:line:name`, the name mangled,
# and `file:name` for a function of its own making.
LOCATION = re.compile(r"(?P<file>.+?):(?:(?P<line>\d+):(?:\d+:)?)?(?P<name>.+)")


class Frame(NamedTuple):
    file: str
    line: int  # 0: none given
    name: str
    size: int
    qualifiers: str  # static, dynamic or dynamic,bounded

    def unbounded(self):
        return "dynamic" in self.qualifiers.split(",") and "bounded" not in self.qualifiers.split(",")


def parse_su(text, origin):
    """The frames of one .su file's text; a line of another form is an error naming origin and line."""
    frames = []
    for n, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        parts = line.rsplit("\t", 2)
        m = LOCATION.fullmatch(parts[0]) if len(parts) == 3 else None
        if not m or not parts[1].isdigit():
            raise ValueError(f"{origin}:{n}: not a stack usage line: {line!r}")
        frames.append(Frame(m["file"], int(m["line"] or 0), m["name"], int(parts[1]), parts[2].strip()))
    return frames


def mangled_scope(name):
    """The identifiers of a mangled function's qualified name, or of the function a local entity (a lambda)
    lies in: _ZN6ostrel6parserL19primary_rule_body_ENS0_4SpanE -> [ostrel, parser, primary_rule_body_]."""
    i = 3 if name.startswith("_ZZ") else 2
    nested = name.startswith("N", i)
    i += nested
    while nested and i < len(name) and name[i] in "rVKO":  # qualifiers of a member function
        i += 1
    parts = []
    while i < len(name):
        if name[i] == "L":  # internal linkage
            i += 1
            continue
        if name.startswith("St", i):
            parts.append("std")
            i += 2
            continue
        digits = re.match(r"\d+", name[i:])
        if not digits:
            break
        i += len(digits[0])
        parts.append(name[i : i + int(digits[0])])
        i += int(digits[0])
        if not nested:
            break
    return parts


def checked(name):
    """True for a rule body, something local to one, or an instantiation of the memo protocol."""
    if name.startswith("_Z"):
        scope = mangled_scope(name)
        return bool(scope) and (scope[-1].endswith("_rule_body_") or scope[-1] in PROTOCOL)
    # g++ gives the template arguments after ` [with `; only the name before them is the function's own.
    head = name.split(" [with ", 1)[0]
    return bool(re.search(r"\w_rule_body_\(", head) or PROTOCOL_HEAD.search(head))


def demangle(names):
    """Readable forms of the mangled names (clang's), where c++filt is at hand."""
    mangled = sorted({n for n in names if n.startswith("_Z")})
    tool = shutil.which("c++filt")
    if not mangled or not tool:
        return {}
    out = subprocess.run([tool], input="\n".join(mangled), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(mangled, out)) if len(out) == len(mangled) else {}


def read_frames(build_dir):
    """The frames of every current object of the parser; an error text when there is nothing to read."""
    listing = os.path.join(build_dir, OBJECT_LIST)
    if not os.path.isfile(listing):
        return None, f"{listing} is missing: configure with -DOSTREL_STACK_USAGE=ON and build"
    frames = []
    with open(listing, encoding="utf-8") as f:
        objects = [line.strip() for line in f if line.strip().endswith((".o", ".obj"))]
    for obj in objects:
        su = os.path.splitext(obj)[0] + ".su"
        if not os.path.isfile(su):
            return None, f"{su} is missing: build the ostrel-parser target first"
        with open(su, encoding="utf-8") as f:
            frames += parse_su(f.read(), su)
    return frames, None


def main(argv):
    ap = argparse.ArgumentParser(description="Checks the stack frames of the parser's rule bodies.")
    ap.add_argument("build_dir")
    ap.add_argument("--limit", type=int, default=2048, help="largest frame allowed, in bytes (2048)")
    ap.add_argument("--report", type=int, metavar="N", help="print the N largest checked frames")
    args = ap.parse_args(argv)

    try:
        frames, error = read_frames(args.build_dir)
    except ValueError as e:
        frames, error = None, str(e)
    if error:
        print(f"check_stack_usage: {error}", file=sys.stderr)
        return 2
    # A template or inline function compiled in several objects appears once per object.
    frames = sorted({f for f in frames if checked(f.name)}, key=lambda f: (-f.size, f.file, f.line, f.name))
    if not frames:
        print("check_stack_usage: no rule body found: are they still named <rule>_rule_body_?",
              file=sys.stderr)
        return 2
    names = demangle(f.name for f in frames)

    def where(f):
        path = os.path.relpath(f.file, ROOT) if f.file.startswith(ROOT + os.sep) else f.file
        line = f":{f.line}" if f.line else ""
        return f"{path}{line}: {names.get(f.name, f.name)}"

    if args.report:
        for f in frames[: args.report]:
            print(f"{f.size:6} {f.qualifiers:16} {where(f)}")
    too_large = [f for f in frames if f.size > args.limit or f.unbounded()]
    for f in too_large:
        what = "of unbounded dynamic size, at least" if f.unbounded() else f"({f.qualifiers}) of"
        print(f"{where(f)}: frame {what} {f.size} bytes; the limit is {args.limit}", file=sys.stderr)
    return 1 if too_large else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
