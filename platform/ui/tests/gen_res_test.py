#!/usr/bin/env python3
"""Bad resource tables are refused with the line at fault and no output is written."""
import os
import subprocess
import sys
import tempfile

GEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gen_res.py")

CASES = [
    ("DIALOG\t1\nDIALOG\t1\n", "line 2: dialog 1 twice"),
    ("CONTROL\t1\t5\tSLIDER\n", "unknown control kind 'SLIDER'"),
    ("CONTROL\t1\t5\tEDIT\tBOLD\n", "unknown flag 'BOLD'"),
    ("ITEM\t1\t7\t0\n", "item of undeclared menu 7"),
    ("MENU\t7\nITEM\t1\t7\t0\nITEM\t2\t7\t1\n", "line 3: item nested without a popup"),
    ("MENU\t7\n", "menu 7 has no items"),
    ("STRING\tx\n", "string id 'x' is not a number"),
    ("STRING\t1\t\t\t\ta\nSTRING\t1\t\t\t\tb\n", "string 1 twice"),
    ("DIALOG\t1\t\t\t\ta\t\t\t1,2,3\n", "a rectangle is x,y,cx,cy"),
    ("WINDOW\t1\n", "unknown row kind 'WINDOW'"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as d:
        for table, message in CASES:
            path = os.path.join(d, "t.res.tsv")
            with open(path, "w", encoding="utf-8") as f:
                f.write(table)
            out_cpp, out_h = os.path.join(d, "t.cpp"), os.path.join(d, "t.h")
            r = subprocess.run([sys.executable, GEN, "t", path, out_cpp, out_h], capture_output=True, text=True)
            if r.returncode == 0 or message not in r.stderr or os.path.exists(out_cpp):
                print("FAIL %r: rc=%d stderr=%r" % (table, r.returncode, r.stderr))
                failures += 1
    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
