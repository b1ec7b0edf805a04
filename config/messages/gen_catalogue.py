#!/usr/bin/env python3
"""Generates the catalogue table (C++) from messages.tsv: one row per id 0..MAX_ID with the
English, German and French texts; a missing translation is left null and falls back to English."""
import sys

MAX_ID = 560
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


def main(src, dst):
    rows = {}
    with open(src, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3:
                sys.exit(f"{src}:{n}: expected code, language and text")
            code, lang, text = int(fields[0]), fields[1], fields[2]
            if code > MAX_ID or lang not in LANGS:
                sys.exit(f"{src}:{n}: bad code or language")
            row = rows.setdefault(code, {})
            if lang in row:
                sys.exit(f"{src}:{n}: duplicate text")
            row[lang] = unescape(text, f"{src}:{n}")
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


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
