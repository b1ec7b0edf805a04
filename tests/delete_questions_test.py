#!/usr/bin/env python3
"""The questions before deleting or removing several objects, in every module's resource table
(res/<module>.res.tsv), read as the box shows them: the count put in for its placeholder, in
English, German and French.

A question that names a count (a "%1!u!" or "%1!d!") names the objects after it: the count
stands before a word, never before the question mark or at the end. A German question is a whole
sentence: one asked with "Soll"/"Sollen" ends with "werden?", one asked with "Möchten"/"Wollen"
ends with its verb ("löschen?", "entfernen?").

A planted table shows each fault found, and a clean one none.
Usage: delete_questions_test.py SOURCE_DIR
"""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
import tablereader  # noqa: E402

SOURCE = None
LANGS = ("en", "de", "fr")
TEXT_COLUMN = {"en": 5, "de": 6, "fr": 7}
COUNT = re.compile(r"%\d!(?:u|d)!")
ASKS_TO_DELETE = re.compile(r"\b(delete|remove)\b", re.I)
# A question about several objects ("these ...", "the %1!u! ..."); one about a single object
# names it by its number ("the fixed part %1!u!").
ABOUT_SEVERAL = re.compile(r"\bthese\b|\bthe\s+%\d", re.I)


def shown(text, count):
    """`text` as the box shows it with `count` for its count and "X" for any other placeholder."""
    text = COUNT.sub(str(count), text)
    return re.sub(r"%\d(?:!\w+!)?", "X", text)


def faults_of_table(path, name):
    faults = []
    for row in tablereader.rows(path, max_columns=10, pad=10):
        if row[0].strip() != "STRING":
            continue
        english = row[TEXT_COLUMN["en"]]
        if not english.rstrip().endswith("?") or not ASKS_TO_DELETE.search(english) or not COUNT.search(english):
            continue
        if not ABOUT_SEVERAL.search(english):
            continue
        for lang in LANGS:
            text = row[TEXT_COLUMN[lang]] or english
            if not COUNT.search(text):
                faults.append("%s: string %s: %s: no count: %s" % (name, row[1], lang, text))
                continue
            question = shown(text, 2)
            if re.search(r"\b2\s*(\?|$)", question):
                faults.append("%s: string %s: %s: the count names nothing: %s" % (name, row[1], lang, question))
            if lang == "de":
                last = question.rstrip().rstrip("?").split()[-1]
                asked_by = question.split()[0]
                if asked_by in ("Soll", "Sollen") and last != "werden":
                    faults.append("%s: string %s: de: the sentence lacks \"werden\": %s" % (name, row[1], question))
                elif asked_by in ("Möchten", "Wollen") and not last.endswith("en"):
                    faults.append("%s: string %s: de: the sentence lacks its verb: %s" % (name, row[1], question))
    return faults


def tables_of(source):
    """Every module's table below `source` (test tables left out), by its path."""
    out = {}
    for folder, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", ".git") and not d.startswith("build"))
        if os.path.basename(folder) != "res":
            continue
        for f in sorted(files):
            if f.endswith(".res.tsv"):
                out[os.path.relpath(os.path.join(folder, f), source)] = os.path.join(folder, f)
    return out


class DeleteQuestions(unittest.TestCase):
    def test_every_question_with_a_count_reads_whole(self):
        tables = tables_of(SOURCE)
        self.assertGreater(len(tables), 50, "the module tables were not found below %s" % SOURCE)
        asked = 0
        faults = []
        for name, path in tables.items():
            faults += faults_of_table(path, name)
            asked += sum(1 for row in tablereader.rows(path, max_columns=10, pad=10)
                         if row[0].strip() == "STRING" and COUNT.search(row[TEXT_COLUMN["en"]])
                         and ASKS_TO_DELETE.search(row[TEXT_COLUMN["en"]]) and ABOUT_SEVERAL.search(row[TEXT_COLUMN["en"]]))
        self.assertGreater(asked, 20, "hardly any delete question with a count was read")
        self.assertEqual(faults, [])

    def test_a_planted_table_shows_each_fault(self):
        lines = [
            "STRING\t1\t\t\t\tAre you sure you want to delete the %1!u! teams?\tSollen die %1!u! Teams wirklich gelöscht?"
            "\tVoulez-vous supprimer les %1!u! équipes ?",
            "STRING\t2\t\t\t\tDo you want to delete these entries %1!u!?\tMöchten Sie diese %1!u! Einträge löschen?"
            "\tVoulez-vous supprimer les entrées %1!u! ?",
            "STRING\t3\t\t\t\tDo you really want to delete these %1!u! lines?\tMöchten Sie diese %1!u! Leitungen wirklich?"
            "\tVoulez-vous vraiment supprimer ces lignes ?",
            "STRING\t4\t\t\t\tDo you really want to delete these %1!u! frames?\tMöchten Sie diese %1!u! Rahmen wirklich löschen?"
            "\tVoulez-vous vraiment supprimer ces %1!u! châssis ?",
            "STRING\t5\t\t\t\tShould the %1!u! versions be deleted?\tSollen die %1!u! Stände gelöscht werden?"
            "\tLes %1!u! versions doivent-elles être supprimées ?",
            "STRING\t6\t\t\t\tDo you want to delete the frame %1!u!?\tMöchten Sie den Rahmen %1!u! löschen?"
            "\tVoulez-vous supprimer le châssis %1!u! ?",
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "t.res.tsv")
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            faults = faults_of_table(path, "t")
        self.assertEqual(faults, [
            "t: string 1: de: the sentence lacks \"werden\": Sollen die 2 Teams wirklich gelöscht?",
            "t: string 2: en: the count names nothing: Do you want to delete these entries 2?",
            "t: string 2: fr: the count names nothing: Voulez-vous supprimer les entrées 2 ?",
            "t: string 3: de: the sentence lacks its verb: Möchten Sie diese 2 Leitungen wirklich?",
            "t: string 3: fr: no count: Voulez-vous vraiment supprimer ces lignes ?",
        ])


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
