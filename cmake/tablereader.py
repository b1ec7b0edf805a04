"""The one reader of the tab-separated tables the build's generators read.

A table is one row a line, cells separated by tabs. Blank lines and lines whose first character is
'#' are skipped (with inline_comments, everything from a '#' on). A cell of "-" stands for an empty
value: Row.value gives None for it, Row.text "". A fault is raised as TableError with the file and
line ("path:line: message"), which the generators print and exit with.

    for row in tablereader.rows(path, columns=3):
        code, lang, text = row
        if lang not in LANGS:
            row.fail("unknown language %r" % lang)
"""

import os
import sys


class TableError(Exception):
    """A table's fault; the message starts with the file and line."""


def empty(cell):
    """Whether a cell stands for no value ("-" or nothing)."""
    return cell in ("", "-")


class Row(list):
    """The cells of one row, with the file (as named in messages) and line they come from."""

    def __init__(self, cells, name, line):
        super().__init__(cells)
        self.name = name
        self.line = line

    @property
    def where(self):
        return "%s:%d" % (self.name, self.line)

    def fail(self, message):
        raise TableError("%s: %s" % (self.where, message))

    def value(self, i):
        """Cell i, or None where it is "-", empty or absent."""
        cell = self[i] if i < len(self) else ""
        return None if empty(cell) else cell

    def text(self, i):
        """Cell i, or "" where it is "-" or absent."""
        return self.value(i) or ""


def _count_ok(n, columns, min_columns, max_columns):
    if columns is not None:
        allowed = (columns,) if isinstance(columns, int) else tuple(columns)
        if n not in allowed:
            return False
    return (min_columns is None or n >= min_columns) and (max_columns is None or n <= max_columns)


def rows(path, columns=None, *, min_columns=None, max_columns=None, pad=None, strip=False, sep="\t",
         inline_comments=False, header=None, name=None):
    """The rows of the table at path, each a Row.

    columns: the number of cells a row has (an int, or the allowed numbers); min_columns and
    max_columns bound it. pad: a row shorter than this is filled with "" cells. strip: spaces around
    each cell are removed. header: the first row names the columns and must be this list; it is not
    returned, and every row then has as many cells. name: the file as messages name it (path)."""
    name = path if name is None else name
    out = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            raw = raw.rstrip("\n").rstrip("\r")
            if inline_comments:
                raw = raw.split("#", 1)[0].rstrip()
            if not raw.strip() or raw.startswith("#"):
                continue
            cells = raw.split(sep)
            if strip:
                cells = [c.strip() for c in cells]
            row = Row(cells, name, number)
            if header is not None:
                if cells != list(header):
                    row.fail("columns %s, expected %s" % (cells, list(header)))
                header, columns = None, len(cells)
                continue
            if not _count_ok(len(cells), columns, min_columns, max_columns):
                expected = columns if columns is not None else "%s to %s" % (min_columns or 1, max_columns or "any")
                row.fail("%d cells, %s columns expected" % (len(cells), expected))
            if pad is not None and len(row) < pad:
                row.extend([""] * (pad - len(row)))
            out.append(row)
    return out


def main(generate):
    """Runs a generator's main function, printing a table fault as "path:line: message" and
    exiting with status 1."""
    try:
        generate()
    except TableError as e:
        sys.exit(str(e))

