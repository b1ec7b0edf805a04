#!/usr/bin/env python3
"""Bad resource tables (and icon files) are refused with the line at fault and no output is written."""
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
    # layout hints
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow=1;width=4\n", "unknown hint 'width=4'"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow=x\n", "hint 'row=x' is no number from 0 to 99"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow=1;span=0\n", "hint 'span=0' is no number from 1 to 99"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow=-1\n", "hint 'row=-1' is no number"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow=1;row=2\n", "hint 'row' given twice"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow\n", "hint 'row' needs a value"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\tnewgroup=1\n", "'newgroup' takes no value"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\tcol=2\n", "hints 'col' and 'span' need a 'row'"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow=1;col=90;span=20\n", "reaches past grid column 99"),
    ("CONTROL\t1\t5\tEDIT\t\t\t\t\t\trow=1;col=0;span=3\nCONTROL\t2\t5\tEDIT\t\t\t\t\t\trow=1;col=2\n",
     "line 2: control 2 takes row 1, column 2 of dialog 5 from control 1"),
    ("DIALOG\t1\t\t\t\ta\t\t\t\trow=1\n", "unknown hint 'row=1'"),
    ("CONTROL\t1\t5\tSTATIC\t\t\t\t\t\tlines=0\n", "hint 'lines=0' is no number from 1 to 20"),
    ("CONTROL\t1\t5\tSTATIC\t\t\t\t\t\tlines=2;lines=3\n", "hint 'lines' given twice"),
]


PNG_1X1 = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4"
           b"\x89\x00\x00\x00\rIDATx\x9cc\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff\x89\x99=\x1d\x00\x00\x00\x00IEND\xaeB`\x82")


def icon_cases(d):
    """A table naming an icon file that is missing, no PNG or no plain name fails and writes
    nothing; a present one is embedded and named in the dependency file."""
    failures = 0
    folder = os.path.join(d, "iconmod")
    os.makedirs(os.path.join(folder, "icons"))
    with open(os.path.join(folder, "icons", "there.png"), "wb") as f:
        f.write(PNG_1X1)
    with open(os.path.join(folder, "icons", "text.png"), "w") as f:
        f.write("not a picture")
    for name, message in (("missing.png", "line 2: icon file %s: No such file" % os.path.join(folder, "icons", "missing.png")),
                          ("text.png", "is no PNG picture"),
                          ("../icons/there.png", "is no plain .png name"),
                          ("there.gif", "is no plain .png name")):
        path = os.path.join(folder, "t.res.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("ICON\t1\t\tthere.png\nICON\t2\t\t%s\n" % name)
        out = [os.path.join(folder, n) for n in ("t.cpp", "t.h", "t.d")]
        r = subprocess.run([sys.executable, GEN, "t", path] + out, capture_output=True, text=True)
        if r.returncode == 0 or message not in r.stderr or any(os.path.exists(o) for o in out):
            print("FAIL icon %r: rc=%d stderr=%r" % (name, r.returncode, r.stderr))
            failures += 1
    path = os.path.join(folder, "t.res.tsv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("ICON\t7\t\tthere.png\n")
    out = [os.path.join(folder, n) for n in ("t.cpp", "t.h", "t.d")]
    r = subprocess.run([sys.executable, GEN, "t", path] + out, capture_output=True, text=True)
    cpp = open(out[0]).read() if r.returncode == 0 else ""
    dep = open(out[2]).read() if r.returncode == 0 else ""
    embedded = ",".join(str(b) for b in PNG_1X1)
    if embedded not in cpp or "icon_7, sizeof icon_7" not in cpp or os.path.join(folder, "icons", "there.png") not in dep:
        print("FAIL embedded icon: rc=%d stderr=%r" % (r.returncode, r.stderr))
        failures += 1
    return failures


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
        # Every word in use passes: grid places, groups, open popups and template names.
        path = os.path.join(d, "good.res.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("DIALOG\t5\t\t\t\ta\t\t\t\tname=clock-grid\n"
                    "CONTROL\t1\t5\tSTATIC\t\tA:\t\t\t\trow=0\n"
                    "CONTROL\t2\t5\tEDIT\t\t\t\t\t\trow=0; col=1 ;span=2\n"
                    "CONTROL\t3\t5\tCHECK\t\tB\t\t\t\trow=1;col=0;span=3;newgroup\n"
                    "CONTROL\t4\t5\tEDIT\t\t\t\t\t\tpopup=a|b=c|d;selected=1\n"
                    "CONTROL\t5\t5\tBUTTON\t\tC\t\t\t\tnewgroup\n"
                    "CONTROL\t7\t5\tSTATIC\t\t\t\t\t\trow=2;lines=4\n"
                    "CONTROL\t6\t5\tGRID\t\tMEMBERS\t\t\t7,7,100,60\n")
        r = subprocess.run([sys.executable, GEN, "t", path, os.path.join(d, "g.cpp"), os.path.join(d, "g.h")],
                           capture_output=True, text=True)
        if r.returncode != 0:
            print("FAIL good hints: %r" % r.stderr)
            failures += 1
        failures += icon_cases(d)
    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
