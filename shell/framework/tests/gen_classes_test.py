#!/usr/bin/env python3
"""The class-table generator: the rows it writes, and the tables it refuses."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gen_classes.py")
RES = "STRING\t101\t\t\t\tLinks\tLinks\tLiens\nSTRING\t102\t\t\t\tThe links.\tDie Links.\tLes liens.\n"
GOOD = "Folder\t{A30713FF-06BD-11D3-AD86-00E02935D8C8}\tmake\t101\t102\t0\t1\t13\t-\t-\t0\t-\t0x28000000\tRootFolders\\NetFolders"
DIALOG = 'Dialog\t=Ferovan::CLSID_TlnDialog\t&CTlnDialog::create\t"TlnDialog Class"\t-\t0\t-\t-\t-\t-\t-\t-\t-\t-'


class GenClasses(unittest.TestCase):
    def run_gen(self, rows, *mode):
        d = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, d)
        table, res = os.path.join(d, "classes.tsv"), os.path.join(d, "m.res.tsv")
        with open(table, "w") as f:
            f.write("# header\n" + "\n".join(rows) + "\n")
        with open(res, "w") as f:
            f.write(RES)
        args = [sys.executable, GEN] + (["--registered", table, res] if mode else
                                         [table, res, "frvm", os.path.join(d, "h"), os.path.join(d, "inc")])
        p = subprocess.run(args, capture_output=True, text=True)
        out = {}
        for name in ("h", "inc"):
            if os.path.exists(os.path.join(d, name)):
                out[name] = open(os.path.join(d, name)).read()
        return p, out

    def test_rows_and_constants(self):
        p, out = self.run_gen([GOOD, DIALOG])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn('CLSID_Folder =\n    platform::com::make_guid("A30713FF-06BD-11D3-AD86-00E02935D8C8");', out["h"])
        self.assertNotIn("CLSID_Dialog", out["h"])
        self.assertIn('{.clsid = frvm::CLSID_Folder, .create = make, .name = 101, .description = 102, .default_icon = 0, '
                      '.open_icon = 1, .required_version = 13u, .offline = 0u, .attributes = 0x28000000u, '
                      '.list_key = "RootFolders\\\\NetFolders"},', out["inc"])
        self.assertIn('{.clsid = Ferovan::CLSID_TlnDialog, .create = &CTlnDialog::create, .fixed_name = "TlnDialog Class", '
                      '.default_icon = 0},', out["inc"])
        p, _ = self.run_gen([GOOD, DIALOG], "--registered")
        self.assertEqual(p.stdout, "{A30713FF-06BD-11D3-AD86-00E02935D8C8}\tLinks\t671088640\tNetFolders\n")

    def test_faulty_tables_are_refused(self):
        cells = GOOD.split("\t")

        def with_cell(i, v):
            c = list(cells)
            c[i] = v
            return "\t".join(c)
        cases = {
            "cells": ["\t".join(cells[:-1])],
            "bad class id": [with_cell(1, "{a30713ff-06bd}")],
            "twice": [GOOD, with_cell(0, "Other")],
            "is not in": [with_cell(3, "999")],
            "no number": [with_cell(5, "x")],
            "hexadecimal": [with_cell(12, "2818572288")],
            "below RootFolders": [with_cell(13, "Software\\Other")],
            "no factory": [with_cell(2, "-")],
            "bad fixed name": [with_cell(3, '"a"b"')],
        }
        for message, rows in cases.items():
            p, out = self.run_gen(rows)
            self.assertNotEqual(p.returncode, 0, message)
            self.assertIn(message, p.stderr, message)
            self.assertEqual(out, {}, message)


if __name__ == "__main__":
    unittest.main()
