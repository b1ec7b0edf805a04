#!/usr/bin/env python3
"""The German and French enumeration texts against their English text: every row written, the
same placeholders, mnemonics, line breaks and outer blanks, no sentence left in English, and no
two rows of one table that differ in English sharing a German or French text (the reverse
lookup would then give the wrong value). Runs over tables/enumtexts.tsv and over small bad
tables that each check must catch."""
import collections
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, "..", "tables", "enumtexts.tsv")

MARKS = re.compile(r"%\d+(?:![^!]*!)?|%[-+ #0]*\d*(?:\.\d+)?(?:l|ll|h|z)?[sducxXf]|&&|&(?=\S)|\\n|\n")


def marks(text):
    return collections.Counter(m for m in MARKS.findall(text) if m != "&&")


def is_sentence(text):
    # Words, no type number, and at least one lower-case word: names, acronyms and type
    # designations may stay as they are.
    if re.search(r"\d", text):
        return False
    words = re.findall(r"[A-Za-z]+", text)
    return len(words) >= 3 and any(re.fullmatch(r"[a-z]{3,}", w) for w in words)


def read(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        header = None
        for raw in f:
            raw = raw.rstrip("\n")
            if not raw or raw.startswith("#"):
                continue
            cols = raw.split("\t")
            if header is None:
                header = cols
                continue
            rows.append(dict(zip(header, cols)))
    return rows


def faults(rows):
    found = []
    by_table = collections.defaultdict(lambda: collections.defaultdict(dict))
    for r in rows:
        en = r["en"]
        where = "%s %s %r" % (r["table"], r["value"], en)
        if r["flags"] == "untranslated":
            found.append("%s: untranslated" % where)
            continue
        for lang in ("de", "fr"):
            text = r[lang]
            if not text.strip() and text != en:  # a text of one blank is a row of its own
                found.append("%s: %s empty" % (where, lang))
                continue
            if marks(text) != marks(en):
                found.append("%s: %s has the marks %s, English %s" % (where, lang, dict(marks(text)), dict(marks(en))))
            if (text[:1].isspace(), text[-1:].isspace()) != (en[:1].isspace(), en[-1:].isspace()):
                found.append("%s: %s has other outer blanks" % (where, lang))
            if text == en and is_sentence(en):
                found.append("%s: %s is the English sentence" % (where, lang))
            other = by_table[r["table"]][lang].setdefault(text, en)
            if other != en:
                found.append("%s: %s text %r is also the text of %r" % (where, lang, text, other))
    return found


def row(en, de, fr, table="T", flags=""):
    return {"table": table, "value": "1", "en": en, "de": de, "fr": fr, "flags": flags}


# Each bad table and the words its fault must be reported with.
BAD = [
    ([row("Call forwarding key", "Call forwarding key", "Call forwarding key", flags="untranslated")], "untranslated"),
    ([row("Door release", "", "Gâche électrique")], "de empty"),
    ([row("%1 failed modules", "Baugruppen ausgefallen", "%1 cartes en panne")], "de has the marks"),
    ([row("&Export", "&Exportieren", "Exporter")], "fr has the marks"),
    ([row("Line one\\nline two", "Zeile eins", "Ligne un\\nligne deux")], "de has the marks"),
    ([row("CallCentre VoiceCard ", "CallCentre VoiceCard", "CallCentre VoiceCard ")], "outer blanks"),
    ([row("Switch call variant", "Anrufvariante umschalten", "Switch call variant")], "English sentence"),
    ([row("on 1st expanded keypad", "am 1. Modul", "sur le 1er module"),
      row("on 1st expanded", "am 1. Modul", "sur le 1er module ext.")], "is also the text of"),
]


def main():
    failed = 0
    real = faults(read(TEXTS))
    for f in real:
        print("FAIL enumtexts.tsv: %s" % f)
    failed += len(real)
    # Names, acronyms and type designations equal in every language are no fault, nor is a
    # text that two tables share.
    good = [row("Least Cost Routing", "Least Cost Routing", "Least Cost Routing"), row("WS-A4", "WS-A4", "WS-A4"),
            row("Corvinal 715d (nur GAP)", "Corvinal 715d (nur GAP)", "Corvinal 715d (GAP uniquement)"),
            row("Call protection", "Anrufschutz", "Ne pas déranger", table="A"),
            row("Call protection", "Anrufschutz", "Ne pas déranger", table="B")]
    for f in faults(good):
        print("FAIL good fixture: %s" % f)
        failed += 1
    for rows, words in BAD:
        got = faults(rows)
        if not any(words in f for f in got):
            print("FAIL bad fixture %r not caught (%s)" % (rows[0]["en"], got))
            failed += 1
    print("%d faults" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
