#!/usr/bin/env python3
"""Node schema -> C++ generator: reads every .nodes file and writes the node types.

usage: gen_nodes.py OUT_DIR SCHEMA_FILE...
Writes OUT_DIR/node_kinds.def, node_ranges.def, node_fwd.hpp, nodes.hpp and nodes/<ns>__<sub>.cpp (one
per schema file), and notes on standard output every kind range not yet full.
Files whose content would not change are left alone, so that the build does not redo their users.
"""
import os
import re
import sys

from genutil import write_if_changed

KIND_LIMIT = 1243
BUILTINS = {"Locate": 0}
GENERICS = {"Opt": 1, "Vec": 1, "Box": 1, "Tuple": None, "Paren": 1, "Bracket": 1, "Brace": 1,
            "ApostropheBrace": 1, "List": 2}
WRAPPERS = {"Paren", "Bracket", "Brace", "ApostropheBrace"}
CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or
or_eq private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid
typename union unsigned using virtual void volatile wchar_t while xor xor_eq""".split())


class SchemaError(Exception):
    pass


class Decl:
    def __init__(self, what, name, items, ns, path, line):
        self.what, self.name, self.items, self.ns, self.path, self.line = what, name, items, ns, path, line
        self.kind = None

    def where(self):
        return f"{self.path}:{self.line}"


def tokenize(text, where):
    toks = re.findall(r"[A-Za-z_][A-Za-z0-9_]*|[<>,:|]|\S", text)
    for t in toks:
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*|[<>,:|]", t):
            raise SchemaError(f"{where}: unexpected character {t!r}")
    return toks


def parse_type(toks, i, where):
    """Parses one type expression; returns (type, next index). A type is a str or (generic, [args])."""
    if i >= len(toks) or not re.fullmatch(r"[A-Za-z_]\w*", toks[i]):
        raise SchemaError(f"{where}: type expected")
    name = toks[i]
    i += 1
    if i < len(toks) and toks[i] == "<":
        if name not in GENERICS:
            raise SchemaError(f"{where}: {name} takes no type arguments")
        args = []
        i += 1
        while True:
            t, i = parse_type(toks, i, where)
            args.append(t)
            if i < len(toks) and toks[i] == ",":
                i += 1
                continue
            if i < len(toks) and toks[i] == ">":
                i += 1
                break
            raise SchemaError(f"{where}: ',' or '>' expected in {name}<...>")
        want = GENERICS[name]
        if (want is None and len(args) < 2) or (want is not None and len(args) != want):
            raise SchemaError(f"{where}: {name} takes {want or 'two or more'} type arguments, got {len(args)}")
        return (name, args), i
    if name in GENERICS:
        raise SchemaError(f"{where}: {name} needs type arguments")
    return name, i


def parse_items(body, sep, where):
    """Splits a declaration body into (name or None, type) items separated by sep."""
    toks = tokenize(body, where)
    items = []
    i = 0
    while True:
        name = None
        if i + 1 < len(toks) and toks[i + 1] == ":":
            name = toks[i]
            i += 2
        t, i = parse_type(toks, i, where)
        items.append((name, t))
        if i == len(toks):
            return items
        if toks[i] != sep:
            raise SchemaError(f"{where}: {sep!r} expected, found {toks[i]!r}")
        i += 1


def read_schema(path):
    ns = None
    decls = []
    logical = []  # (line number, text)
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].rstrip()
            if not text.strip():
                continue
            if text[0].isspace() and logical:
                logical[-1][1] += " " + text.strip()
            else:
                logical.append([n, text.strip()])
    for n, text in logical:
        where = f"{path}:{n}"
        m = re.fullmatch(r"namespace\s+([a-z_][a-z0-9_]*(?:::[a-z_][a-z0-9_]*)*)\s+kinds\s+(\d+)(?:\.\.(\d+))?", text)
        if m:
            if ns is not None:
                raise SchemaError(f"{where}: a second namespace line")
            lo = int(m.group(2))
            hi = int(m.group(3)) if m.group(3) else lo
            if hi < lo:
                raise SchemaError(f"{where}: empty kind range {lo}..{hi}")
            ns = (m.group(1), lo, hi, where)
            continue
        m = re.fullmatch(r"pending\s+([A-Z][A-Za-z0-9]*)", text)
        if m:
            if ns is None:
                raise SchemaError(f"{where}: declaration before the namespace line")
            decls.append(Decl("pending", m.group(1), [], ns[0], path, n))
            continue
        m = re.fullmatch(r"(record|union)\s+([A-Z][A-Za-z0-9]*)\s*=\s*(.+)", text)
        if not m:
            raise SchemaError(f"{where}: cannot read {text!r}")
        if ns is None:
            raise SchemaError(f"{where}: declaration before the namespace line")
        what, name, body = m.groups()
        items = parse_items(body, "," if what == "record" else "|", where)
        decls.append(Decl(what, name, items, ns[0], path, n))
    if ns is None:
        raise SchemaError(f"{path}: no namespace line")
    return ns, decls


def type_names(t):
    if isinstance(t, str):
        yield t
    else:
        for a in t[1]:
            yield from type_names(a)


def by_value_deps(t):
    """Node type names that a part of type t holds by value (and so must be complete before it)."""
    if isinstance(t, str):
        return {t}
    g, args = t
    if g in ("Vec", "Box"):
        return set()
    if g == "List":
        return by_value_deps(args[1])
    deps = set().union(*(by_value_deps(a) for a in args))
    if g in WRAPPERS:
        deps.add("Symbol")
    return deps


def cpp_type(t):
    if isinstance(t, str):
        return f"::ostrel::{t}"
    g, args = t
    return f"::ostrel::{g}<{', '.join(cpp_type(a) for a in args)}>"


def check(files):
    """Assigns kinds and validates the whole schema; returns (decls by name, namespaces)."""
    types = {}
    namespaces = []
    for path, (ns, decls) in files:
        namespaces.append((ns, path, decls))
        for d in decls:
            if d.name in types or d.name in BUILTINS:
                other = types[d.name].where() if d.name in types else "a built-in type"
                raise SchemaError(f"{d.where()}: duplicate type {d.name} (also {other})")
            types[d.name] = d
    namespaces.sort(key=lambda x: x[0][1])
    seen_ns = {}
    for i, ((name, lo, hi, where), path, decls) in enumerate(namespaces):
        if name in seen_ns:
            raise SchemaError(f"{where}: namespace {name} also declared at {seen_ns[name]}")
        seen_ns[name] = where
        if hi >= KIND_LIMIT or lo < 1:
            raise SchemaError(f"{where}: kind range {lo}..{hi} of {name} outside 1..{KIND_LIMIT - 1}")
        if i > 0 and namespaces[i - 1][0][2] >= lo:
            prev = namespaces[i - 1][0]
            raise SchemaError(f"{where}: kind range of {name} overlaps that of {prev[0]} ({prev[3]})")
        kinded = [d for d in decls if d.what != "pending"]
        if len(kinded) > hi - lo + 1:
            d = kinded[hi - lo + 1]
            raise SchemaError(f"{d.where()}: kind range overflow: {d.name} would take kind {hi + 1}, "
                              f"past the range {lo}..{hi} of {name}")
        for k, d in enumerate(kinded):
            d.kind = lo + k
    for d in types.values():
        names = set()
        for item_name, t in d.items:
            for n in type_names(t):
                if n not in types and n not in BUILTINS:
                    raise SchemaError(f"{d.where()}: unknown type {n} in {d.name}")
            if item_name is not None and (item_name in CPP_KEYWORDS or item_name in names):
                raise SchemaError(f"{d.where()}: bad or repeated name {item_name} in {d.name}")
            if item_name is not None:
                names.add(item_name)
        if d.what == "record":
            for item_name, _ in d.items:
                if item_name is not None and not re.fullmatch(r"[a-z][a-z0-9_]*", item_name):
                    raise SchemaError(f"{d.where()}: part name {item_name} of {d.name} is not snake_case")
        else:
            cases = set()
            for k, (item_name, t) in enumerate(d.items):
                c = case_name(item_name, t, k)
                if c in cases:
                    raise SchemaError(f"{d.where()}: two cases of {d.name} are named {c}; name them")
                cases.add(c)
    return types, namespaces


def case_name(item_name, t, k):
    if item_name is not None:
        return item_name
    return t if isinstance(t, str) else f"_{k}"


def part_name(item_name, k):
    return item_name if item_name is not None else f"_{k}"


def record_order(types):
    """Records in an order where every record follows those it holds by value; refuses cycles."""
    records = sorted((d for d in types.values() if d.what == "record"), key=lambda d: d.kind)
    state = {}
    order = []

    def visit(d, path):
        s = state.get(d.name)
        if s == "done":
            return
        if s == "active":
            cycle = path[path.index(d.name):] + [d.name]
            raise SchemaError(f"{d.where()}: by-value cycle: {' -> '.join(cycle)} (hold one part in Box or Vec)")
        state[d.name] = "active"
        deps = set()
        for _, t in d.items:
            deps |= by_value_deps(t)
        for n in sorted(deps, key=lambda n: (types[n].kind or 0) if n in types else -1):
            if n in types and types[n].what == "record":
                visit(types[n], path + [d.name])
        state[d.name] = "done"
        order.append(d)

    for d in records:
        visit(d, [])
    return order


HEADER = "// Generated by tools/gen_nodes.py from the node schema; do not edit.\n"


def kinded(types):
    return sorted((d for d in types.values() if d.what != "pending"), key=lambda d: d.kind)


def pending(types):
    return sorted((d for d in types.values() if d.what == "pending"), key=lambda d: d.name)


def gen_fwd(types, namespaces):
    out = [HEADER, "#pragma once\n#include <cstdint>\n\nnamespace ostrel {\n\nstruct Locate;\n"]
    ordered = kinded(types)
    out += [f"struct {d.name};\n" for d in ordered + pending(types)]
    out.append("\nenum class NodeKind : uint16_t {\n  Locate = 0,\n")
    out += [f"  {d.name} = {d.kind},\n" for d in ordered]
    out.append("};\n\n")
    out.append("// Traits of every node type; is_node is false for every other type.\n")
    out.append("template <class T>\nstruct NodeTraits {\n  static constexpr bool is_node = false;\n};\n")
    for name, kind in [("Locate", 0)] + [(d.name, d.kind) for d in ordered]:
        out.append(f"template <>\nstruct NodeTraits<{name}> {{\n  static constexpr bool is_node = true;\n"
                   f"  static constexpr NodeKind kind = NodeKind::{name};\n}};\n")
    out.append("\ntemplate <class T>\ninline constexpr NodeKind kind_of_v = NodeTraits<T>::kind;\n")
    out.append("template <class T>\nconcept NodeType = NodeTraits<T>::is_node;\n\n")
    out.append("// The clause namespaces name the node types declared in them.\n")
    for (name, _, _, _), _, decls in namespaces:
        if decls:
            out.append(f"namespace {name} {{\n")
            out += [f"using ::ostrel::{d.name};\n" for d in decls]
            out.append("}\n")
    out.append("\n}  // namespace ostrel\n")
    return "".join(out)


def range_gaps(namespaces):
    """What is not yet declared, for the report: each range with free kinds as (name, lo, hi, declared),
    and each run of kinds that no schema's range holds as (None, lo, hi, 0)."""
    gaps = []
    expect = 1
    for (name, lo, hi, _), _, decls in namespaces:
        if lo > expect:
            gaps.append((None, expect, lo - 1, 0))
        declared = sum(1 for d in decls if d.what != "pending")
        if declared < hi - lo + 1:
            gaps.append((name, lo, hi, declared))
        expect = hi + 1
    if expect < KIND_LIMIT:
        gaps.append((None, expect, KIND_LIMIT - 1, 0))
    return gaps


def gap_report(namespaces):
    lines = []
    for name, lo, hi, declared in range_gaps(namespaces):
        where = f"kinds {lo}..{hi}" if lo != hi else f"kind {lo}"
        if name is None:
            lines.append(f"gen_nodes: note: {where}: no schema declares them yet\n")
        else:
            lines.append(f"gen_nodes: note: {name} ({where}) not yet full: {declared} of {hi - lo + 1} declared\n")
    return "".join(lines)


def gen_ranges(namespaces):
    out = [HEADER, "// OSTREL_NODE_RANGE(first, last, declared, \"namespace\") for every schema, in kind order.\n"]
    for (name, lo, hi, _), _, decls in namespaces:
        declared = sum(1 for d in decls if d.what != "pending")
        out.append(f"OSTREL_NODE_RANGE({lo}, {hi}, {declared}, \"{name}\")\n")
    return "".join(out)


def gen_kinds(types):
    out = ["// Generated by tools/gen_nodes.py from the node schema; do not edit.\n",
           "// OSTREL_NODE(kind, Name, Type) for every node type, in kind order.\n",
           "OSTREL_NODE(0, Locate, ::ostrel::Locate)\n"]
    for d in kinded(types):
        out.append(f"OSTREL_NODE({d.kind}, {d.name}, ::ostrel::{d.name})\n")
    return "".join(out)


# Unions whose case 0, a Locate, is held in the union itself rather than in a cell: the white space after
# a token, nearly always a run of blanks, is then one word and a Locate inside its list's cell.
LOCATE_IN_PLACE_UNIONS = ("WhiteSpace",)


def locate_in_place(d):
    if d.name not in LOCATE_IN_PLACE_UNIONS:
        return False
    if cpp_type(d.items[0][1]) != "::ostrel::Locate":
        raise SystemExit(f"gen_nodes: case 0 of {d.name} must hold a Locate to be held in place")
    return True


def union_decl(d):
    out = [f"struct {d.name} : ::ostrel::UnionBase {{\n"]
    for k, (item_name, t) in enumerate(d.items):
        c = case_name(item_name, t, k)
        out.append(f"  struct {c} {{\n    using type = {cpp_type(t)};\n    static constexpr uint32_t index = {k};\n  }};\n")
    out.append(f"  static constexpr uint32_t case_count = {len(d.items)};\n")
    tags = ", ".join(case_name(n, t, k) for k, (n, t) in enumerate(d.items))
    out.append(f"  using Cases = ::ostrel::CaseList<{tags}>;\n")
    for k, (item_name, t) in enumerate(d.items):
        c = case_name(item_name, t, k)
        out.append(f"  {d.name}({c}, {cpp_type(t)} value);\n")
    members = "OSTREL_UNION_LOCATE_MEMBERS" if locate_in_place(d) else "OSTREL_UNION_MEMBERS"
    out.append(f"  {members}({d.name})\n}};\n\n")
    return "".join(out)


def constructor_parts(parts):
    """The parameter list and member initialisers of a record's constructor."""
    params = ", ".join(f"{cpp_type(t)} {n}_" for n, t in parts)
    inits = ", ".join(f"{n}(std::move({n}_))" for n, _ in parts)
    return params, inits


def record_decl(d):
    parts = [(part_name(n, k), t) for k, (n, t) in enumerate(d.items)]
    out = [f"struct {d.name} {{\n"]
    out += [f"  {cpp_type(t)} {n};\n" for n, t in parts]
    explicit = "explicit " if len(parts) == 1 else ""
    params, inits = constructor_parts(parts)
    out.append(f"  {explicit}{d.name}({params}) : {inits} {{}}\n")
    out.append(f"  OSTREL_RECORD_MEMBERS({d.name})\n}};\n\n")
    return "".join(out)


def gen_header(types, order):
    out = [HEADER, "// Every node type: the unions first (they hold their cases through pointers), then the\n",
           "// records, each after the records it holds by value.\n",
           "#pragma once\n#include <ostrel/node_fwd.hpp>\n#include <ostrel/node.hpp>\n#include <ostrel/vocabulary.hpp>\n\n",
           "namespace ostrel {\n\n",
           "// The wrappers, which a union case may name: defined after the token records they hold.\n",
           "template <class T>\nstruct Paren;\ntemplate <class T>\nstruct Bracket;\ntemplate <class T>\nstruct Brace;\n",
           "template <class T>\nstruct ApostropheBrace;\ntemplate <class S, class T>\nstruct List;\n\n"]
    for d in pending(types):
        out.append(f"// Declared by a later part of the grammar; holds nothing yet.\n"
                   f"struct {d.name} {{\n  bool operator==(const {d.name}&) const {{ return true; }}\n}};\n"
                   f"inline void push_entries(RefNodes&, const {d.name}&) {{}}\n\n")
    unions = sorted((d for d in types.values() if d.what == "union"), key=lambda d: d.kind)
    for d in unions:
        if locate_in_place(d):
            out.append(f"// A list of {d.name} keeps one in place.\ntemplate <>\nstruct vec_one_in_place<{d.name}> : std::true_type {{}};\n\n")
    for d in unions:
        out.append(union_decl(d))
    # The token records come first: the wrappers hold Symbols by value.
    first = [d for d in order if d.name in ("Symbol", "Keyword")]
    rest = [d for d in order if d.name not in ("Symbol", "Keyword")]
    out += [record_decl(d) for d in first]
    out.append("}  // namespace ostrel\n\n#include <ostrel/wrappers.hpp>\n\nnamespace ostrel {\n\n")
    out += [record_decl(d) for d in rest]
    out.append("// The unions' constructors, now that every type a case holds is complete.\n")
    out += [union_constructors(d) for d in unions]
    out.append("\n}  // namespace ostrel\n")
    return "".join(out)


def record_def(d):
    parts = [(part_name(n, k), t) for k, (n, t) in enumerate(d.items)]
    name = d.name
    eq = " && ".join(f"{n} == o.{n}" for n, _ in parts)
    pushes = "".join(f"  push_entries(out, {n});\n" for n, _ in parts)
    return (f"OSTREL_RECORD_NEXT({name})\n" +
            f"bool {name}::operator==(const {name}& o) const {{ return {eq}; }}\n"
            f"void {name}::push_children(RefNodes& out) const {{\n{pushes}}}\n\n")


def union_constructors(d):
    """The inline constructors of a union's cases: a case's value moves into its new cell where the union
    is made, with no call. They follow every record, which a case may hold."""
    name = d.name
    in_place = locate_in_place(d)
    out = []
    for k, (n, t) in enumerate(d.items):
        c, t = case_name(n, t, k), cpp_type(t)
        if in_place and k == 0:
            out.append(f"inline {name}::{name}({c}, {t} value) : UnionBase(0, nullptr), index_(0) {{\n"
                       "  ::new (place()) Locate(value);\n}\n")
        else:
            index = f", index_({k})" if in_place else ""
            out.append(f"inline {name}::{name}({c}, {t} value)\n"
                       f"    : UnionBase({k}, new Cell<{t}>(std::move(value))){index} {{}}\n")
    return "".join(out)


def union_def(d):
    name = d.name
    cases = [(case_name(n, t, k), cpp_type(t)) for k, (n, t) in enumerate(d.items)]
    in_place = locate_in_place(d)
    out = []
    if in_place:
        out.append(f"static_assert(sizeof({name}) <= sizeof(Locate) + sizeof(CellHead*));\n")

    def switch(body, first=None):
        s = "  switch (index) {\n"
        for k, (c, t) in enumerate(cases):
            s += f"    case {k}: {first if in_place and k == 0 else body(t)}\n"
        return s + "  }\n"

    out.append(f"void {name}::destroy_cell(uint32_t index, CellHead* cell) {{\n")
    out.append(switch(lambda t: f"delete static_cast<Cell<{t}>*>(cell); return;", "return;"))
    out.append("}\n")
    out.append(f"CellHead* {name}::clone_cell(uint32_t index, const CellHead* cell) {{\n")
    out.append(switch(lambda t: f"return new Cell<{t}>(static_cast<const Cell<{t}>*>(cell)->value);",
                      "return nullptr;"))
    out.append("  return nullptr;\n}\n")
    out.append(f"bool {name}::operator==(const {name}& o) const {{\n"
               "  if (index() != o.index()) return false;\n")
    if in_place:
        out.append("  if (index() == 0) return located() == o.located();\n")
    out.append("  if (cell_ == o.cell_) return true;\n  const uint32_t index = this->index();\n")
    out.append(switch(lambda t: f"return cell_value<{t}>(cell_) == cell_value<{t}>(o.cell_);",
                      "return located() == o.located();"))
    out.append("  return false;\n}\n")
    out.append(f"void {name}::push_children(RefNodes& out) const {{\n  const uint32_t index = this->index();\n")
    out.append(switch(lambda t: f"push_entries(out, cell_value<{t}>(cell_)); return;",
                      "push_entries(out, located()); return;"))
    out.append("}\n")
    out.append(f"OSTREL_UNION_DEFAULTS({name})\n\n")
    return "".join(out)


def gen_cpp(decls, schema_name):
    out = [HEADER, f"// Special members, equality and children of the node types of {schema_name}.\n",
           "#include \"children.hpp\"\n#include <ostrel/nodes.hpp>\n\nnamespace ostrel {\n\n"]
    for d in decls:
        if d.what != "pending":
            out.append(record_def(d) if d.what == "record" else union_def(d))
    out.append("}  // namespace ostrel\n")
    return "".join(out)


def cpp_name(schema_path):
    """general/identifiers.nodes -> general__identifiers.cpp (the build computes the same names)."""
    parent = os.path.basename(os.path.dirname(os.path.abspath(schema_path)))
    stem = os.path.splitext(os.path.basename(schema_path))[0]
    return f"{parent}__{stem}.cpp"


def main(argv):
    if len(argv) < 2:
        print("usage: gen_nodes.py OUT_DIR SCHEMA_FILE...", file=sys.stderr)
        return 2
    out_dir, paths = argv[0], argv[1:]
    try:
        files = [(p, read_schema(p)) for p in paths]
        types, namespaces = check(files)
        order = record_order(types)
    except SchemaError as e:
        print(f"gen_nodes: error: {e}", file=sys.stderr)
        return 1
    write_if_changed(os.path.join(out_dir, "node_kinds.def"), gen_kinds(types))
    write_if_changed(os.path.join(out_dir, "node_ranges.def"), gen_ranges(namespaces))
    # Not an error while the grammar grows: the kinds still free, so that it shows how far it is.
    sys.stdout.write(gap_report(namespaces))
    write_if_changed(os.path.join(out_dir, "node_fwd.hpp"), gen_fwd(types, namespaces))
    write_if_changed(os.path.join(out_dir, "nodes.hpp"), gen_header(types, order))
    for (name, _, _, _), path, decls in namespaces:
        write_if_changed(os.path.join(out_dir, "nodes", cpp_name(path)), gen_cpp(decls, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
