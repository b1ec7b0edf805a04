#!/usr/bin/env python3
"""One-off: reads the enumeration text tables out of a design document and writes the project's
table files. After the first run the TSV files are the source; this script is kept only to show
where the rows came from.

The document lists each table as one bullet:
  - **Title** (`type`). Exports: `A`, `B`. Not found: N. ... Rows: 1 "x"; 2 "y".
  - ... Rows (values 0 to 2 in order): "x"; "y"; "z".
  - ... Rows: 1-10 "0.0.1" to "0.0.10"; 49-50 "0.0.11" to "0.0.12".

Usage: transcribe.py <document.md> <first heading> <last heading> <out dir>
  Only the bullets between the heading that starts with <first heading> and the end of the
  section whose heading starts with <last heading> are read.
"""
import re
import sys

# Exports that need more than one plain lookup; they are written by hand (converters, codecs).
HAND_WRITTEN = {
    "FrvGetStringFromPiktlntyp", "FrvGetStringFromGGATlnTyp", "FrvGetGGATlnTypFromString",
    "FrvGetStringFromYW54ta", "FrvGetStringFromYW56ta", "FrvGetStringFromQZ34ta", "FrvGetQZ34taFromString",
    "FrvGetStringFromQZ36endta", "FrvGetQZ36endtaFromString", "FrvGetStringFromQZ36edta",
    "FrvGetNrStringFromLm", "FrvGetStringFromAnlagenLM", "FrvGetAnlagenLMFromString",
    "FrvGetStringFromAnlagenZeit", "FrvGetAnlagenZeitFromString",
    "FrvGetStringFromGebKrvprivat", "FrvGetGebKrvprivatFromString", "FrvGetStringFromGebKurve",
    "FrvGetGebKurveFromString", "FrvGetStringFromVoipcodec", "FrvGetVoipcodecFromString",
}

# Table names where the first export does not name the table alone.
NAMES = {
    ("tasten_qz34", "old"): "QZ34taOld", ("tasten_qz34", "new"): "QZ34taNew",
    ("tasten_qz36end", "old"): "QZ36endtaOld", ("tasten_qz36end", "new"): "QZ36endtaNew",
    ("vs_lm_t", "number"): "LmNr", ("vs_lm_t", "description"): "AnlagenLM",
    ("vs_zeiten_t", "number"): "ZeitNr", ("vs_zeiten_t", "description"): "AnlagenZeit",
    ("vs_kurve_t", ""): "GebKurve", ("vs_voipcodec_t", ""): "Voipcodec",
    ("vs_piktlntypex_t", ""): "Piktlntypex", ("vs_ggatlntypex_t", ""): "GGATlntypex",
    ("vs_egtyp_t", ""): "Egtyp", ("vs_egtyphw_t", ""): "Egtyphw",
}

# Text ids that other code names directly (application-mask texts share the application rows).
PINNED = {
    "CI basic setting": 375, "CI voice/paging system": 376, "CI hotel/alarm facility": 377,
    "CI multi-user dialling aid": 379, "CI ACD (call centre)": 380, "CI call statistics": 381,
    "PIN code telephony": 382, "Wake-up internal": 383, "call data printer": 387,
    "call data recording": 388,
}
FIRST_FREE_ID = 20001

HEAD = re.compile(r"^- \*\*(?P<title>.+?)\*\* \(`(?P<type>[^`]+)`\)\. (?P<rest>.*)$")
ITEM = re.compile(r'(?:(?P<v>-?\d+)(?:-(?P<v2>\d+))? )?"(?P<t>.*?)"(?: to "(?P<t2>.*?)")?(?=; (?:-?\d|")|\.?\s*$)')


def label_range(first, last, count, line):
    a, b = first.split("."), last.split(".")
    if a[:-1] != b[:-1] or int(b[-1]) - int(a[-1]) + 1 != count:
        raise SystemExit("line %d: range %s to %s does not fit %d values" % (line, first, last, count))
    return [".".join(a[:-1] + [str(int(a[-1]) + i)]) for i in range(count)]


def rows_of(rest, line):
    m = re.search(r"Rows(?: \(values (-?\d+) to (-?\d+) in order\))?: (.*)$", rest)
    if not m:
        raise SystemExit("line %d: no rows" % line)
    body, rows, pos = m.group(3), [], 0
    while pos < len(body):
        it = ITEM.match(body, pos)
        if not it:
            raise SystemExit("line %d: cannot read rows at %r" % (line, body[pos:pos + 40]))
        if it.group("v") is None:
            rows.append((None, it.group("t")))
        elif it.group("v2") is not None:
            lo, hi = int(it.group("v")), int(it.group("v2"))
            for v, t in zip(range(lo, hi + 1), label_range(it.group("t"), it.group("t2"), hi - lo + 1, line)):
                rows.append((v, t))
        else:
            rows.append((int(it.group("v")), it.group("t")))
        pos = it.end()
        if body.startswith("; ", pos):
            pos += 2
        elif body[pos:].strip() in ("", "."):
            break
    if m.group(1) is not None:
        lo, hi = int(m.group(1)), int(m.group(2))
        if any(v is not None for v, _ in rows) or len(rows) != hi - lo + 1:
            raise SystemExit("line %d: %d rows for values %d to %d" % (line, len(rows), lo, hi))
        rows = [(lo + i, t) for i, (_, t) in enumerate(rows)]
    elif any(v is None for v, _ in rows):
        raise SystemExit("line %d: a row without value" % line)
    return rows


def table_name(title, ctype, exports):
    low = title.lower()
    kind = "old" if "old layout" in low else "new" if "new layout" in low else \
        "number" if low.endswith("number") else "description" if low.endswith("description") else ""
    if (ctype, kind) in NAMES:
        return NAMES[(ctype, kind)]
    for e in exports:
        for pat in (r"^FrvGetStringFrom_vs_(\w+)_t$", r"^FrvGetStringFrom(\w+)$", r"^FrvGetNrStringFrom(\w+)$",
                    r"^FrvGetString(\w+)From(\w+)$"):
            m = re.match(pat, e)
            if m:
                return "".join(m.groups())
    raise SystemExit("no name for table %r" % title)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    doc, first, last, out = argv[1:]
    lines = open(doc, encoding="utf-8").read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("# " + first))
    end_head = next(i for i, l in enumerate(lines) if l.startswith("# " + last))
    end = next(i for i in range(end_head + 1, len(lines)) if lines[i].startswith("# "))
    tables, names = [], set()
    for no in range(start, end):
        m = HEAD.match(lines[no])
        if not m:
            continue
        rest = m.group("rest")
        exports = re.findall(r"`(Frv\w+)`", rest.split("Rows")[0].split("Not found")[0])
        nf = re.search(r"Not found: (-?\d+)\.", rest)
        name = table_name(m.group("title"), m.group("type"), exports)
        if name in names:
            raise SystemExit("line %d: table name %s twice" % (no + 1, name))
        names.add(name)
        fwd = [e for e in exports if e not in HAND_WRITTEN and re.match(r"FrvGet(Nr)?String", e)
               and not e.startswith("FrvGetStringsOf")]
        rev = [e for e in exports if e not in HAND_WRITTEN and e.endswith("FromString") or e.startswith("FrvGetFromString_")]
        rev = [e for e in rev if e not in HAND_WRITTEN]
        lst = [e for e in exports if e.startswith("FrvGetStringsOf") or e.endswith("Strings")]
        tables.append(dict(name=name, title=m.group("title"), ctype=m.group("type"),
                           notfound=nf.group(1) if nf else "0", fwd=",".join(fwd), rev=",".join(rev),
                           lst=",".join(lst), rows=rows_of(rest, no + 1)))
    ids, next_id = dict(PINNED), FIRST_FREE_ID
    for t in tables:
        for _, text in t["rows"]:
            if text not in ids:
                ids[text] = next_id
                next_id += 1
    with open(out + "/enumtables.tsv", "w", encoding="utf-8") as f:
        f.write("# One line per enumeration text table: its name, its value type, the value a text that no\n"
                "# row has gives, and the exported functions generated over it (comma-separated; '-' none).\n"
                "# Converters that do more than one lookup use the tables by name and are written by hand.\n")
        f.write("table\ttype\tnot_found\tforward\treverse\tlist\ttitle\n")
        for t in tables:
            f.write("\t".join([t["name"], t["ctype"], t["notfound"], t["fwd"] or "-", t["rev"] or "-",
                               t["lst"] or "-", t["title"]]) + "\n")
    with open(out + "/enumtexts.tsv", "w", encoding="utf-8") as f:
        f.write("# The rows of every enumeration text table, in table order; the first row with a value or a\n"
                "# text wins in both directions. Rows that share a text id share their texts in every\n"
                "# language. 'untranslated': German and French still hold the English text.\n")
        f.write("table\tvalue\ttext_id\ten\tde\tfr\tflags\n")
        for t in tables:
            for v, text in t["rows"]:
                f.write("\t".join([t["name"], str(v), str(ids[text]), text, text, text, "untranslated"]) + "\n")
    print("%d tables, %d rows, %d texts" % (len(tables), sum(len(t["rows"]) for t in tables), len(ids)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
