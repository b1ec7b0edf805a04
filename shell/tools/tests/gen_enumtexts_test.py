#!/usr/bin/env python3
"""Bad table files stop the enumeration text generator with a message naming the fault."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "..", "tables", "gen_enumtexts.py")
TABLES_HEAD = "table\ttype\tnot_found\tforward\treverse\tlist\ttitle\n"
TEXTS_HEAD = "table\tvalue\ttext_id\ten\tde\tfr\tflags\n"
GOOD_TABLES = TABLES_HEAD + "Color\tvs_color_t\t-1\tFrvGetStringFromColor\tFrvGetColorFromString\t-\tColours\n"
GOOD_TEXTS = TEXTS_HEAD + "Color\t1\t20001\tRed\tRot\trouge\t\nColor\t2\t20002\tBlue\tBlue\tBlue\tuntranslated\n"
IDL = "enum vs_known_t {\n\tA = 0\n};\n"
RES = "STRING\t500\t\t\t\tSome text\n"

CASES = [
    ("good tables", GOOD_TABLES, GOOD_TEXTS, RES, None),
    ("id shared with the resource table", GOOD_TABLES, GOOD_TEXTS.replace("20002", "500"), RES, "are strings of"),
    ("one id with two texts", GOOD_TABLES, GOOD_TEXTS.replace("20002", "20001"), RES, "has other texts"),
    ("row of an unknown table", GOOD_TABLES, GOOD_TEXTS + "Shape\t1\t20003\tRound\t\t\t\n", RES, "unknown table"),
    ("value not a number", GOOD_TABLES, GOOD_TEXTS.replace("Color\t2", "Color\ttwo"), RES, "is not a number"),
    ("table without rows", GOOD_TABLES + "Shape\tvs_shape_t\t0\t-\t-\t-\tShapes\n", GOOD_TEXTS, RES, "has no rows"),
    ("export twice", GOOD_TABLES + "Shape\tvs_shape_t\t0\tFrvGetStringFromColor\t-\t-\tShapes\n",
     GOOD_TEXTS + "Shape\t1\t20003\tRound\t\t\t\n", RES, "twice"),
    ("missing column", GOOD_TABLES, GOOD_TEXTS.replace("\tuntranslated", ""), RES, "columns"),
]


def run(tables, texts, res):
    with tempfile.TemporaryDirectory() as d:
        paths = {}
        for name, body in (("t.tsv", tables), ("x.tsv", texts), ("i.x", IDL), ("r.tsv", res)):
            paths[name] = os.path.join(d, name)
            with open(paths[name], "w", encoding="utf-8") as f:
                f.write(body)
        out_h, out_c = os.path.join(d, "e.h"), os.path.join(d, "e.cpp")
        p = subprocess.run([sys.executable, GEN, paths["t.tsv"], paths["x.tsv"], paths["i.x"], paths["r.tsv"],
                            out_h, out_c], capture_output=True, text=True)
        header = open(out_h, encoding="utf-8").read() if p.returncode == 0 else ""
        return p.returncode, p.stderr, header


def main():
    failed = 0
    for what, tables, texts, res, message in CASES:
        code, err, header = run(tables, texts, res)
        if message is None:
            ok = code == 0 and "typedef int vs_color_t;" in header and "FrvGetColorFromString" in header
        else:
            ok = code == 1 and message in err
        if not ok:
            failed += 1
            print("FAIL %s: exit %d, %s" % (what, code, err.strip()))
    print("%d of %d cases failed" % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
