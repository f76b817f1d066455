"""The Python module: parsing, the tree's objects, positions, walks, errors and threads."""
import gc
import pathlib
import threading
import time

import pytest

import ostrel

COUNTER = """module counter #(parameter int W = 4) (input logic clk, output logic [W-1:0] q);
  always_ff @(posedge clk) q <= q + 1;  // count
endmodule
"""


@pytest.fixture
def design(tmp_path):
    """A file that includes a header defining a macro, and uses the macro."""
    (tmp_path / "inc").mkdir()
    (tmp_path / "inc" / "defs.svh").write_text("`define WIDTH 8\n`define ZERO(n) {n{1'b0}}\n")
    top = tmp_path / "top.sv"
    top.write_text('`include "defs.svh"\nmodule top;\n  logic [`WIDTH-1:0] x = `ZERO(8);\nendmodule\n')
    return top


def test_tokens_give_back_the_preprocessed_text():
    tree = ostrel.parse_string(COUNTER, "counter.sv")
    assert tree.root.kind == "SourceText"
    text = "".join(t.text + t.trailing for t in tree.tokens())
    assert text == tree.preprocessed_text
    # Comments of the source are white space the preprocessor removed; the blanks stay.
    assert "// count" not in text


def test_nodes_text_range_children_and_parent():
    tree = ostrel.parse_string(COUNTER, "counter.sv")
    (always,) = tree.find("AlwaysConstruct")
    assert always.text == "always_ff @(posedge clk) q <= q + 1;"
    begin, end = always.range
    assert tree.preprocessed_text[begin:end] == always.text
    assert always.parent is not None and always.parent.kind == "ModuleCommonItem"
    assert [c.kind for c in always.children] == ["AlwaysKeyword", "Statement"]
    keyword = always.children[0].children[0]
    assert isinstance(keyword, ostrel.Token)
    assert (keyword.kind, keyword.text, keyword.trailing) == ("Keyword", "always_ff", " ")
    assert keyword.parent == always.children[0]
    assert list(always) == always.children and len(always) == 2


def test_find_is_in_document_order_and_takes_kind_names():
    tree = ostrel.parse_string("module a; endmodule\nmodule b; endmodule\n")
    names = [n.text for n in tree.find("ModuleIdentifier")]
    assert names == ["a", "b"]
    assert [n.text for n in tree.root.find("ModuleIdentifier")] == names
    assert "ModuleAnsiHeader" in ostrel.node_kinds()
    with pytest.raises(ValueError, match="NoSuchKind"):
        tree.find("NoSuchKind")


def test_walk_gives_enter_and_leave_in_pairs():
    tree = ostrel.parse_string("module m; endmodule\n")
    depth = 0
    kinds = []
    for event, node in tree.walk():
        depth += 1 if event == "enter" else -1
        assert depth >= 0
        if event == "enter":
            kinds.append(node.kind)
    assert depth == 0
    assert kinds[:2] == ["SourceText", "Description"]
    # White space is the tokens' trivia, not entered.
    assert kinds.count("Keyword") == 2 and "Space" not in kinds


def test_positions_through_includes_and_macros(design):
    tree = ostrel.parse_file(design, include_dirs=[design.parent / "inc"])
    assert set(tree.sources) == {str(design), str(design.parent / "inc" / "defs.svh")}
    tokens = {}
    for t in tree.tokens():
        tokens.setdefault(t.text, t)
    # A token of the header's macro body stands inside the macro use in the file (`WIDTH: columns 10-15).
    width = tokens["8"]
    assert (width.source, width.line) == (str(design), 3) and 10 <= width.column <= 15
    ident = tokens["x"]
    assert (ident.line, ident.column) == (3, 22)
    assert ident.location.file == str(design) and ident.location.offset == ident.location.offset
    assert set(tree.macros) >= {"WIDTH", "ZERO"}
    assert tree.macros["ZERO"].formals == [("n", None)]
    assert tree.macros["WIDTH"].body.strip() == "8"


def test_defines_as_mapping_or_strings():
    text = "module m; logic [`W-1:0] x; endmodule\n"
    for defines in ({"W": "4"}, ["W=4"]):
        tree = ostrel.parse_string(text, defines=defines)
        assert "[4 -1:0]" in tree.preprocessed_text
    assert ostrel.preprocess_string("`ifdef F a `endif", defines={"F": None}).strip() == "a"
    with pytest.raises(ValueError):
        ostrel.parse_string(text, defines=["1bad"])


def test_parse_error_has_place_and_expected():
    with pytest.raises(ostrel.ParseError) as err:
        ostrel.parse_string("module m;\n  wire ;\nendmodule\n", "bad.sv")
    e = err.value
    assert (e.file, e.line, e.column) == ("bad.sv", 2, 8)
    assert e.expected and e.message.startswith("expected")
    assert str(e).startswith("bad.sv:2:8: expected")


@pytest.mark.parametrize(
    "text, place",
    [
        ("module m;\r  wire ;\rendmodule\r", (2, 8)),
        ("module m;\r\n  wire ;\r\nendmodule\r\n", (2, 8)),
        ("\ufeffmodule m; wire ; endmodule\n", (1, 16)),
    ],
    ids=["lone-carriage-returns", "carriage-returns-and-line-feeds", "byte-order-mark"],
)
def test_parse_error_places_as_kestle_counts_them(text, place):
    with pytest.raises(ostrel.ParseError) as err:
        ostrel.parse_string(text, "bad.sv")
    assert (err.value.line, err.value.column) == place


@pytest.mark.parametrize(
    "setup, error",
    [
        (lambda d: d / "missing.sv", ostrel.FileError),
        (lambda d: d, ostrel.FileError),
        (lambda d: (d / "latin1.sv").write_bytes(b"module \xe9; endmodule\n") and d / "latin1.sv", ostrel.ParseError),
        (lambda d: (d / "undef.sv").write_text("module m; `NOPE endmodule\n") and d / "undef.sv", ostrel.PreprocessError),
    ],
    ids=["missing", "directory", "not-utf8", "undefined-macro"],
)
def test_bad_input_raises_clear_errors(tmp_path, setup, error):
    path = setup(tmp_path)
    with pytest.raises(error) as err:
        ostrel.parse_file(path)
    assert err.value.message and err.value.file
    if error is ostrel.FileError:
        assert isinstance(err.value, OSError)


def test_errors_in_includes_and_macros_name_their_place(tmp_path):
    (tmp_path / "inc.svh").write_text("module m;\n  wire ;\nendmodule\n")
    top = tmp_path / "top.sv"
    top.write_text('// top\n`include "inc.svh"\n')
    with pytest.raises(ostrel.ParseError) as err:
        ostrel.parse_file(top, include_dirs=[tmp_path])
    assert (pathlib.Path(err.value.file).name, err.value.line) == ("inc.svh", 2)
    assert [(pathlib.Path(f).name, line) for f, line in err.value.included_from] == [("top.sv", 2)]
    with pytest.raises(ostrel.PreprocessError) as err:
        ostrel.parse_string("module m;\n  `NOPE\nendmodule\n", "u.sv")
    assert (err.value.file, err.value.line, err.value.column) == ("u.sv", 2, 3)


def test_recovering_parse_gives_every_error_and_the_rest_of_the_tree():
    text = "module a;\n  wire ;\nendmodule\nmodule b;\n  `NOPE\nendmodule\nmodule c;\n  assign = 1;\nendmodule\n"
    tree = ostrel.parse_string(text, "three.sv", recover=True)
    assert [(type(e), e.line) for e in tree.diagnostics] == [
        (ostrel.ParseError, 2), (ostrel.PreprocessError, 5), (ostrel.ParseError, 8)]
    assert all(e.file == "three.sv" and e.message for e in tree.diagnostics)
    assert [n.text for n in tree.find("ModuleIdentifier")] == ["a", "b", "c"]
    assert "".join(t.text + t.trailing for t in tree.tokens()) == tree.preprocessed_text
    assert len(ostrel.parse_string(text, recover=True, error_limit=1).diagnostics) == 1
    assert ostrel.parse_string(COUNTER, recover=True).diagnostics == []
    with pytest.raises(ostrel.FileError):
        ostrel.parse_file("/nonexistent/x.sv", recover=True)


def test_nodes_keep_their_tree_alive():
    tokens = list(ostrel.parse_string(COUNTER).tokens())
    node = next(ostrel.parse_string(COUNTER).find("ModuleIdentifier"))
    gc.collect()
    assert node.text == "counter" and node.parent.kind == "ModuleAnsiHeader"
    assert "".join(t.text for t in tokens).startswith("module")


def test_parses_run_without_the_gil_and_at_once():
    text = "module m;\n" + "  assign a = b + c * (d - e);\n" * 40000 + "endmodule\n"
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.0005)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        before = len(ticks)
        ostrel.parse_string(text)
        during = len(ticks) - before
    finally:
        stop.set()
        ticker.join()
    # Holding the GIL, the parse would leave the ticker no turn until it ends.
    assert during > 2

    results = [None, None]

    def parse(i):
        results[i] = sum(1 for _ in ostrel.parse_string(text, f"f{i}.sv").find("ContinuousAssign"))

    threads = [threading.Thread(target=parse, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [40000, 40000]
