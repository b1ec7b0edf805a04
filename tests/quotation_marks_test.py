#!/usr/bin/env python3
"""One kind of quotation marks in each language, on every page of the desktop and the web: every
text of the modules' resource tables (res/<module>.res.tsv), the configuration routines' message
catalogue, the enumeration texts, the web pages' text tables and the web root's own pages, read
per language.

English quotes with the keyboard's straight marks only ("..." or '...'); German with „...“ only;
French with « ... » only, a blank inside each mark. A German or French text that tells the reader
to click a button names it between the language's marks ("Klicken Sie auf „Weiter“").

A planted table shows each fault found, and a clean one none.
Usage: quotation_marks_test.py SOURCE_DIR
"""
import html
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
import tablereader  # noqa: E402

SOURCE = None
# Straight single marks around a word or an insert, as a quotation ('%1'), not an apostrophe.
SINGLE_QUOTED = re.compile(r"(?<![\w])'[^'\n]{1,40}'(?![\w])")
FOREIGN = {
    "en": "„“”«»‹›‚‘",
    "de": "\"«»”‹›‚‘",
    "fr": "\"„“”‹›‚‘",
}
MARKS = {"de": ("„", "“"), "fr": ("«", "»")}
CLICK = {"de": re.compile(r"[Kk]licken Sie (?:dann )?auf (?=[A-ZÄÖÜ„])"), "fr": re.compile(r"[Cc]liquez sur (?=[A-ZÉ«])")}
# The buttons of the windows' own wizards and boxes, as each language captions them.
BUTTONS = {
    "de": {"Weiter", "Zurück", "Fertig stellen", "Abbrechen", "Durchsuchen", "Wiederholen", "OK", "Übernehmen"},
    "fr": {"Suivant", "Précédent", "Terminer", "Annuler", "Parcourir", "Réessayer", "OK", "Appliquer"},
}


def faults_of_text(lang, text):
    faults = []
    for mark in FOREIGN[lang]:
        if mark in text:
            faults.append("the mark %s" % mark)
    if lang == "en":
        return faults
    if SINGLE_QUOTED.search(text):
        faults.append("straight single marks %s" % SINGLE_QUOTED.search(text).group(0))
    opening, closing = MARKS[lang]
    expected = opening
    for mark in re.findall("[%s%s]" % (opening, closing), text):
        if mark != expected:
            faults.append("%s without its pair" % mark)
            break
        expected = closing if mark == opening else opening
    else:
        if expected == closing:
            faults.append("%s never closed" % opening)
    if lang == "fr" and (re.search("«(?! )", text) or re.search("(?<! )»", text)):
        faults.append("« or » without a blank inside")
    for click in CLICK[lang].finditer(text):
        named = re.match(r"%s ?([^%s]*?) ?%s" % (opening, closing, closing), text[click.end():])
        if not named:
            faults.append("a button named without marks: %s" % text[click.start():click.end() + 20])
        elif named.group(1) not in BUTTONS[lang]:
            faults.append("no such button: %s" % named.group(1))
    return faults


def texts_of_table(path):
    """(language, where, text) of every text of the table at `path`, by its kind."""
    name = os.path.basename(path)
    if name.endswith(".res.tsv"):
        for row in tablereader.rows(path, max_columns=10, pad=10):
            for lang, column in (("en", 5), ("de", 6), ("fr", 7)):
                yield lang, "%s %s" % (row[0], row[1]), row[column]
    elif name == "messages.tsv":
        for row in tablereader.rows(path, max_columns=3, pad=3):
            yield row[1], row[0], row[2]
    elif name == "enumtexts.tsv":
        for row in tablereader.rows(path, max_columns=7, pad=7):
            for lang, column in (("en", 3), ("de", 4), ("fr", 5)):
                yield lang, "%s %s" % (row[0], row[1]), row[column]
    elif name.endswith("_texts.tsv"):
        for row in tablereader.rows(path, max_columns=4, pad=4):
            for lang, column in (("en", 1), ("de", 2), ("fr", 3)):
                yield lang, row[0], row[column]
    elif name.endswith(".html"):
        folder = os.path.basename(os.path.dirname(path))
        with open(path, encoding="utf-8") as f:
            shown = html.unescape(re.sub(r"<[^>]*>", " ", f.read()))
        yield (folder if folder in ("de", "fr") else "en"), "page", shown


def tables_of(source):
    """Every table and web page the windows and pages draw from (test tables left out)."""
    out = [os.path.join(source, "config", "messages", "messages.tsv"),
           os.path.join(source, "shell", "tools", "tables", "enumtexts.tsv")]
    for folder, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", ".git") and not d.startswith("build"))
        rel = os.path.relpath(folder, source)
        for f in sorted(files):
            if (os.path.basename(folder) == "res" and f.endswith(".res.tsv")) or \
                    (rel == os.path.join("web", "pages", "texts") and f.endswith("_texts.tsv")) or \
                    (rel.startswith(os.path.join("web", "root")) and f.endswith(".html")):
                out.append(os.path.join(folder, f))
    return out


def faults_of(paths, source):
    faults = []
    for path in paths:
        for lang, where, text in texts_of_table(path):
            if lang not in FOREIGN:
                continue
            for fault in faults_of_text(lang, text):
                faults.append((os.path.relpath(path, source), where, lang, fault, text[:80]))
    return faults


class QuotationMarks(unittest.TestCase):
    def test_every_page_quotes_with_one_kind_of_marks_in_each_language(self):
        paths = tables_of(SOURCE)
        self.assertGreater(sum(p.endswith(".res.tsv") for p in paths), 50, "the module tables were not found")
        self.assertTrue(any(p.endswith("page_texts.tsv") for p in paths), "the web page texts were not found")
        self.assertTrue(any(p.endswith("no-help.html") for p in paths), "the web root's pages were not found")
        quoted = {lang: 0 for lang in MARKS}
        for path in paths:
            for lang, _, text in texts_of_table(path):
                if lang in MARKS and MARKS[lang][0] in text:
                    quoted[lang] += 1
        self.assertGreater(min(quoted.values()), 50, "hardly any quotation was read: %s" % quoted)
        self.assertEqual(["%s: %s: %s: %s: %s" % fault for fault in faults_of(paths, SOURCE)], [])

    def test_a_planted_table_shows_each_fault(self):
        lines = [
            "STRING\t1\t\t\t\tThe file \"%1\" is missing.\tDie Datei „%1“ fehlt.\tLe fichier « %1 » manque.",
            "STRING\t2\t\t\t\tThe file “%1” is missing.\tDie Datei \"%1\" fehlt.\tLe fichier \"%1\" manque.",
            "STRING\t3\t\t\t\tClick Next.\tKlicken Sie auf Weiter.\tCliquez sur Suivant.",
            "STRING\t4\t\t\t\tThe name '%1'.\tDer Name '%1'.\tLe nom «%1».",
            "STRING\t5\t\t\t\tNot \"%1\".\tNicht „%1„ und “x“.\tPas « %1 ».",
            "CONTROL\t6\t7\tSTATIC\t\tClick on \"Back\".\tKlicken Sie auf „Zurück“.\tCliquez sur « Précédent ».",
            "STRING\t8\t\t\t\tClick Next.\tKlicken Sie auf „Weite“.\tCliquez sur « Suivan ».",
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "t.res.tsv")
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            faults = [list(fault[1:4]) for fault in faults_of([path], folder)]
        self.assertEqual(faults, [
            ["STRING 2", "en", "the mark “"],
            ["STRING 2", "en", "the mark ”"],
            ["STRING 2", "de", "the mark \""],
            ["STRING 2", "fr", "the mark \""],
            ["STRING 3", "de", "a button named without marks: Klicken Sie auf Weiter."],
            ["STRING 3", "fr", "a button named without marks: Cliquez sur Suivant."],
            ["STRING 4", "de", "straight single marks '%1'"],
            ["STRING 4", "fr", "« or » without a blank inside"],
            ["STRING 5", "de", "„ without its pair"],
            ["STRING 8", "de", "no such button: Weite"],
            ["STRING 8", "fr", "no such button: Suivan"],
        ])


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
