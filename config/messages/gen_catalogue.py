#!/usr/bin/env python3
"""Generates the catalogue table (C++) from messages.tsv: one row per id 0..MAX_ID with the
English, German and French texts; a missing translation is left null and falls back to English.
With fields.tsv given too, the table of insert words follows: word, English, German, French."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import tablereader  # noqa: E402

MAX_ID = 562
LANGS = ("en", "de", "fr")


def unescape(s, where):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == "\\":
            nxt = s[i + 1:i + 2]
            if nxt == "n":
                out.append("\n")
            elif nxt == "\\":
                out.append("\\")
            else:
                sys.exit(f"{where}: unknown escape \\{nxt}")
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def literal(text):
    parts = []
    for b in text.encode("utf-8"):
        if b == 0x22:
            parts.append('\\"')
        elif b == 0x5C:
            parts.append("\\\\")
        elif 0x20 <= b < 0x7F:
            parts.append(chr(b))
        else:
            parts.append("\\%03o" % b)
    return '"' + "".join(parts) + '"'


def main(src, dst, words_table=None):
    rows = {}
    for fields in tablereader.rows(src, columns=3):
        if not fields[0].isdigit() or int(fields[0]) > MAX_ID or fields[1] not in LANGS:
            fields.fail("bad code or language")
        code, lang, text = int(fields[0]), fields[1], fields[2]
        row = rows.setdefault(code, {})
        if lang in row:
            fields.fail("duplicate text")
        row[lang] = unescape(text, fields.where)
    for code, row in rows.items():
        if "en" not in row:
            sys.exit(f"{src}: code {code} has no English text")
    with open(dst, "w", encoding="utf-8") as out:
        out.write("// Generated from messages.tsv. Do not edit.\n")
        out.write(f"constexpr uint32_t kMaxId = {MAX_ID};\n")
        out.write(f"constexpr CatalogueRow kCatalogue[{MAX_ID + 1}] = {{\n")
        for code in range(MAX_ID + 1):
            row = rows.get(code, {})
            cells = [literal(row[l]) if l in row else "nullptr" for l in LANGS]
            out.write("    {{" + ", ".join(cells) + "}},\n")
        out.write("};\n")
        words = []
        if words_table:
            seen = set()
            for row in tablereader.rows(words_table, columns=4):
                if row[0] in seen or any(not cell for cell in row):
                    row.fail("duplicate or empty word")
                seen.add(row[0])
                words.append([unescape(cell, row.where) for cell in row])
        out.write(f"constexpr FieldWord kFieldWords[{max(len(words), 1)}] = {{\n")
        for w in words or [["", "", "", ""]]:
            out.write("    {" + literal(w[0]) + ", {" + ", ".join(literal(c) for c in w[1:]) + "}},\n")
        out.write("};\n")


if __name__ == "__main__":
    tablereader.main(lambda: main(*sys.argv[1:4]))
