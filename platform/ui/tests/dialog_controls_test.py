#!/usr/bin/env python3
"""The controls every module's dialogs must have: each row of platform/ui/testing/dialog_controls.tsv
names a module's resource table, a dialog of it and the ids of the controls (OK, Cancel, fields,
labels) its description gives it; each of those ids is a control of that dialog in the table. A
dialog that lost a button (a dialog without OK or Cancel cannot be confirmed or left but by
Escape) or a field fails here, named with its table, dialog and ids. Every dialog of a module's
resource table has its row; one whose description gives no controls is listed with "-" and why.

A planted table with a removed control shows the fault, and the real tables none.
Usage: dialog_controls_test.py SOURCE_DIR
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "cmake"))
import tablereader  # noqa: E402

SOURCE = None
LIST = os.path.join("platform", "ui", "testing", "dialog_controls.tsv")


def dialogs_of(path):
    """{dialog id: set of its control ids} of a module's resource table."""
    out = {}
    for row in tablereader.rows(path, max_columns=10, pad=10):
        if row[0] == "DIALOG":
            out.setdefault(row[1], set())
        elif row[0] == "CONTROL":
            out.setdefault(row[2], set()).add(row[1])
    return out


def faults(source, list_path):
    """What the resource tables below `source` lack of what `list_path` lists, one line a fault."""
    found, seen, tables = [], set(), {}
    for row in tablereader.rows(list_path, columns=(4, 5), pad=5):
        table, dialog, _caption, controls, _reason = row
        where = "%s dialog %s" % (table, dialog)
        if (table, dialog) in seen:
            found.append("%s: listed twice (line %d)" % (where, row.line))
        seen.add((table, dialog))
        ids = [] if controls == "-" else controls.split()
        if controls == "-" and not _reason:
            found.append("%s: a dialog listed without controls says why (line %d)" % (where, row.line))
        if (controls != "-" and not ids) or not all(i.isdigit() for i in ids + [dialog]):
            found.append("%s: ids must be numbers (line %d)" % (where, row.line))
            continue
        if table not in tables:
            path = os.path.join(source, table)
            tables[table] = dialogs_of(path) if os.path.isfile(path) else None
        dialogs = tables[table]
        if dialogs is None:
            found.append("%s: no such table" % where)
        elif dialog not in dialogs:
            found.append("%s: no such dialog" % where)
        else:
            missing = [i for i in ids if i not in dialogs[dialog]]
            if missing:
                found.append("%s: no control %s" % (where, " ".join(missing)))
    return found


def unlisted(source, list_path):
    """The dialogs of the modules' resource tables (res/ folders below plugins/ and shell/, the
    test modules' aside) that `list_path` has no row for, as "table dialog id"."""
    listed = {(r[0], r[1]) for r in tablereader.rows(list_path, columns=(4, 5), pad=5)}
    out = []
    for top in ("plugins", "shell"):
        for folder, _dirs, files in sorted(os.walk(os.path.join(source, top))):
            if os.path.basename(folder) != "res" or "tests" in os.path.relpath(folder, source).split(os.sep):
                continue
            for name in sorted(f for f in files if f.endswith(".res.tsv")):
                table = os.path.relpath(os.path.join(folder, name), source)
                for dialog in dialogs_of(os.path.join(folder, name)):
                    if (table, dialog) not in listed:
                        out.append("%s dialog %s" % (table, dialog))
    return out


class DialogControlsTest(unittest.TestCase):
    def test_every_listed_control_is_in_its_dialog(self):
        self.assertEqual(faults(SOURCE, os.path.join(SOURCE, LIST)), [])

    def test_every_module_dialog_has_a_row(self):
        self.assertEqual(unlisted(SOURCE, os.path.join(SOURCE, LIST)), [])

    def test_a_removed_button_or_a_missing_dialog_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            table = os.path.join("plugins", "demo", "res", "demo.res.tsv")
            os.makedirs(os.path.dirname(os.path.join(root, table)))
            with open(os.path.join(root, table), "w", encoding="utf-8") as f:
                f.write("# kind\tid\towner\ttype\tflags\ten\tde\tfr\trect\thints\n"
                        "DIALOG\t208\t\t\t\tChange\tWechsel\tChangement\t\t\n"
                        "CONTROL\t204\t208\tDROPLIST\t\t\t\t\t\t\n"
                        "CONTROL\t2\t208\tBUTTON\t\tCancel\tAbbrechen\tAnnuler\t\t\n")
            listed = os.path.join(root, "list.tsv")
            with open(listed, "w", encoding="utf-8") as f:
                f.write("%s\t208\tChange\t1 2 204\n%s\t209\tOther\t1\nplugins/none.res.tsv\t1\tNone\t1\n"
                        "%s\t208\tChange\t2\n%s\t209\tOther\t-\n" % (table, table, table, table))
            self.assertEqual(faults(root, listed), [
                table + " dialog 208: no control 1",
                table + " dialog 209: no such dialog",
                "plugins/none.res.tsv dialog 1: no such table",
                table + " dialog 208: listed twice (line 4)",
                table + " dialog 209: listed twice (line 5)",
                table + " dialog 209: a dialog listed without controls says why (line 5)",
                table + " dialog 209: no such dialog",
            ])
            # A dialog of a module's table that has no row is named; so is one whose row is gone.
            self.assertEqual(unlisted(root, listed), [])
            with open(os.path.join(root, table), "a", encoding="utf-8") as f:
                f.write("DIALOG\t210\t\t\t\tNew\tNeu\tNouveau\t\t\n")
            self.assertEqual(unlisted(root, listed), [table + " dialog 210"])

    def test_the_real_table_loses_a_control(self):
        # One listed control taken out of a copy of its module's table is named.
        row = next(r for r in tablereader.rows(os.path.join(SOURCE, LIST), columns=(4, 5))
                   if r[0].endswith("frvsoftware.res.tsv") and r[1] == "208")
        with tempfile.TemporaryDirectory() as root:
            copy = os.path.join(root, row[0])
            os.makedirs(os.path.dirname(copy))
            with open(os.path.join(SOURCE, row[0]), encoding="utf-8") as f:
                lines = [l for l in f if not l.startswith("CONTROL\t1\t208\t")]
            with open(copy, "w", encoding="utf-8") as f:
                f.writelines(lines)
            listed = os.path.join(root, "list.tsv")
            with open(listed, "w", encoding="utf-8") as f:
                f.write("\t".join(row[:4]) + "\n")
            self.assertEqual(faults(root, listed), [row[0] + " dialog 208: no control 1"])


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
