"""SystemVerilog (IEEE 1800-2017) preprocessing and lossless concrete syntax trees.

``parse_file`` and ``parse_string`` give a ``SyntaxTree``; a failure raises an ``Error``
(``ParseError``, ``PreprocessError`` or ``FileError``) with the file, line and column where it lies.
"""

from __future__ import annotations

import os
from typing import Iterable, Mapping, NamedTuple, Optional, Sequence, Tuple, Union

__all__ = [
    "Error", "ParseError", "PreprocessError", "FileError", "Macro", "Location", "Node", "Token",
    "SyntaxTree", "parse_file", "parse_string", "preprocess", "preprocess_string", "node_kinds",
]


class Error(Exception):
    """A failure of the preprocessor or the parser, with where it lies in its source file.

    ``included_from`` lists the includes around that file, the innermost first, as (file, line).
    """

    def __init__(self, message: str, file: Optional[str] = None, line: Optional[int] = None,
                 column: Optional[int] = None, kind: str = "error",
                 expected: Sequence[str] = (), included_from: Sequence[Tuple[str, int]] = ()) -> None:
        super().__init__(message)
        self.message = message
        self.file = file
        self.line = line
        self.column = column
        self.kind = kind
        self.expected = list(expected)
        self.included_from = list(included_from)

    def __str__(self) -> str:
        place = self.file or ""
        if self.line is not None:
            place += f":{self.line}"
            if self.column is not None:
                place += f":{self.column}"
        return f"{place}: {self.message}" if place else self.message


class ParseError(Error):
    """The text does not match the grammar; ``expected`` lists what was tried where it stops."""


class PreprocessError(Error):
    """A macro, include or other compiler directive failed."""


class FileError(Error, OSError):
    """A file could not be read (missing, a directory, unreadable or not UTF-8)."""


class Macro(NamedTuple):
    """A macro as the parse left it: its formal arguments (name, default text) and its body."""

    name: str
    formals: Optional[list]
    body: Optional[str]


from ._ostrel import Location, Node, SyntaxTree, Token, node_kinds  # noqa: E402
from . import _ostrel  # noqa: E402

Defines = Union[Mapping[str, Optional[str]], Iterable[str], None]
Paths = Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]]


def _text_bytes(text: Union[str, bytes]) -> bytes:
    return text.encode("utf-8") if isinstance(text, str) else bytes(text)


def parse_file(path: Union[str, "os.PathLike[str]"], defines: Defines = None,
               include_dirs: Paths = (), *, recover: bool = False, error_limit: int = 20,
               keep_comments: bool = False) -> SyntaxTree:
    """Preprocesses and parses the file at ``path``.

    ``defines`` maps macro names to their bodies (``None``: an empty body) or is a sequence of
    ``NAME`` / ``NAME=VALUE`` strings, as ``-D`` gives them; ``include_dirs`` are searched in order,
    after the current directory. The parse runs without the GIL.

    The first error raises, unless ``recover`` is set: then every error of the file (at most
    ``error_limit``, 0 for no limit) is in ``tree.diagnostics`` and the tree holds the rest, and only
    a file that cannot be read raises. ``keep_comments`` keeps the source's comments in the tree, as
    white space of the token before each.
    """
    return _ostrel._parse_file(os.fspath(path), defines, include_dirs, recover, error_limit,
                               keep_comments)


def parse_string(text: Union[str, bytes], path: Union[str, "os.PathLike[str]"] = "<string>",
                 defines: Defines = None, include_dirs: Paths = (), *, recover: bool = False,
                 error_limit: int = 20, keep_comments: bool = False) -> SyntaxTree:
    """Parses ``text`` as the content of a file named ``path`` (which need not exist)."""
    return _ostrel._parse_string(_text_bytes(text), os.fspath(path), defines, include_dirs, recover,
                                 error_limit, keep_comments)


def preprocess(path: Union[str, "os.PathLike[str]"], defines: Defines = None,
               include_dirs: Paths = ()) -> str:
    """The preprocessed text of the file at ``path``: what the parser reads."""
    return _ostrel._preprocess_file(os.fspath(path), defines, include_dirs)


def preprocess_string(text: Union[str, bytes], path: Union[str, "os.PathLike[str]"] = "<string>",
                      defines: Defines = None, include_dirs: Paths = ()) -> str:
    """The preprocessed text of ``text``, named ``path``."""
    return _ostrel._preprocess_string(_text_bytes(text), os.fspath(path), defines, include_dirs)
