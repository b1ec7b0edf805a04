#!/usr/bin/env python3
"""Access letters in every module's resource table (res/<module>.res.tsv), in English, German and
French.

A menu item (a command or a popup, not a separator) carries a letter ('&'), and no two items of
one menu share one. A context menu template's outer popup is not shown (the kit shows its
items), a menu bar's entries are. Menus the desktop puts together at run time are checked as
shown: the list pane's background menu (its View popup, its own commands and a folder's
background menu, 202 or one of BACKGROUND_MENUS), the menu bar and its View popup (the browser's
commands and the list pane's view modes), the menus a module composes of its strings
(COMPOSED), and the port rows' lists of terminal and line types, as the routines give them.

A dialog's caption that a person reaches by a letter carries one: a label that names the field
after it (a label, not a text of several lines, before an input control), a check box, a radio
button and a push button. No two captions of one dialog or page share a letter, nor one with the
buttons the host puts around a page (a sheet's Apply, a wizard's Back and Next). A label laid out
by the host (no rectangle, no grid place) ends with ':', so that it stands beside its one-line
field. A label whose text the page sets at run time (SET_LABELS) keeps its letter in every text.
The repeated captions of a form's rows ("No.:", "Delete") and buttons of signs alone ("...") may
go without a letter; a label of signs ("+") before a field may not. A grid row's label ending with
':' before column headings without letters names the first field after them.

A planted table shows each fault found, and a clean one none.
Usage: access_letters_test.py SOURCE_DIR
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
# Controls a label's letter focuses (a progress bar takes no focus).
INPUTS = {"EDIT", "DROPLIST", "COMBOBOX", "IPADDRESS", "DATETIME", "LISTVIEW", "GRID", "TREE", "LISTBOX"}
ONE_LINE = {"EDIT", "DROPLIST", "COMBOBOX", "IPADDRESS", "DATETIME"}
# What the host puts around a page, by language: a property sheet's Apply and a wizard's Back
# and Next (platform/ui/res/platform_ui.res.tsv, strings 12, 18 and 19).
SHEET_STRINGS = (12,)
WIZARD_STRINGS = (18, 19)
WIZARD_TITLE = re.compile(r"wizard|assistent|assistant", re.I)
# Wizard pages whose title does not say so.
WIZARD_PAGES = {"shell/root/res/frvtop.res.tsv": {143, 247}}
# The list pane's menus (shell/listview): its View popup's caption, view modes and commands.
LIST_PANE = "shell/listview/res/frvlistpane.res.tsv"
LIST_PANE_VIEW_CAPTION, LIST_PANE_MODES, LIST_PANE_COMMANDS = 101, 207, 212
# Labels whose text a page sets at run time, each as (dialog, control, the strings it takes):
# every text keeps the template's letter.
SET_LABELS = {
    # The line wizard's number or tie-line name (plugins/lineassist/info_page.cpp).
    "plugins/lineassist/res/frvlineassist.res.tsv": [(207, 214, (116, 117))],
    # A port's number or tie-line name, an IP module's LAN (plugins/hardware).
    "plugins/hardware/res/frvhardware.res.tsv": [(177, 248, (285, 288)), (325, 398, (57363, 57364))],
    # The IP hardware sheet's labels, each with its "various" (plugins/netdevdlg/dialog.cpp).
    "plugins/netdevdlg/res/frvnetdevdlg.res.tsv": [
        (107, 216, (104, 105)), (107, 217, (106, 107)), (108, 218, (102, 103)), (108, 219, (108, 109, 114, 115)),
        (108, 220, (110, 111)), (108, 221, (112, 113))],
    # The network connection sheet's labels, each with its "various" (plugins/nodedlg/sheet.cpp).
    "plugins/nodedlg/res/frvnodedlg.res.tsv": [
        (107, 216, (110, 111)), (108, 215, (120, 122)), (108, 217, (119, 121)), (109, 212, (112, 109)),
        (109, 213, (115, 106)), (110, 214, (113, 108)), (111, 209, (118, 103)), (111, 210, (117, 104)),
        (111, 211, (116, 105))],
    # The trunk group's access number or tie-line name (plugins/bundledlg/page_general.cpp).
    "plugins/bundledlg/res/frvbundledlg.res.tsv": [(204, 214, (103, 104))],
    # The parallel set wizard's number (plugins/parallelassist/parallelassist.cpp).
    "plugins/parallelassist/res/frvparallelassist.res.tsv": [(109, 210, (117,))],
}
BROWSER = "shell/browser/res/zltbrowser.res.tsv"
BROWSER_VIEW_STRINGS = (8, 9, 10)  # Back, Up One Level, Refresh
BROWSER_BAR = (1, 2, 3, 4, 5)  # File, Edit, View, Tools, Help
FOLDER_BACKGROUND_MENU = 202
# The background menus folders make of other templates, which the list pane joins in the same way.
BACKGROUND_MENUS = {
    "plugins/tunnels/res/frvtunnels.res.tsv": (115,),  # the VPN list
    "plugins/lan/res/frvlan.res.tsv": (42, 44, 45),  # the IP hardware list, by release
    "plugins/paging/res/frvpaging.res.tsv": (164,),
    "plugins/numplan/res/frvnumplan.res.tsv": (204,),
    "plugins/provider/res/frvprovider.res.tsv": (201,),
    "plugins/lines/res/frvlines.res.tsv": (214, 216, 232),  # new line, features, Q.SIG-IP
    "plugins/faultlog/res/frvfaultlog.res.tsv": (313, 314),
    "plugins/active/res/frvactive.res.tsv": (164, 1016, 1018, 1019),
    "plugins/barring/control/res/frvbarring.res.tsv": (181, 203),
    "plugins/localusers/res/frvlocalusers.res.tsv": (214,),
    "plugins/cheaproute/res/frvcheaproute.res.tsv": (206,),
    "plugins/onhold/res/frvonhold.res.tsv": (181,),  # music on hold: the rows' menu is the background's
}
# Menus a module puts together of its strings at run time, each as (name, string ids as shown).
COMPOSED = {
    # The port rows' creation menu (plugins/hardware/module_menu.cpp) and its popups (New >
    # Radio-Part Port has a string of its own, 309: string 300 names a port's type in the
    # read-only field of its sheet, where a letter would show as '&').
    "plugins/hardware/res/frvhardware.res.tsv": [
        ("port rows", (259, 327, 316)), ("port rows > New", (262, 268, 265, 309)),
        ("port rows > Replenish", (262, 268)), ("port rows > Wizard", (322,))],
}

# Menus a module builds at run time of lists the service gives: the port rows' New and Replenish
# menus list the terminal types a port offers (each list the routines give for a port, read from
# their source) and the external-line types (every type of the enumeration), each type as the
# module's string of a number plus the type.
HARDWARE = "plugins/hardware/res/frvhardware.res.tsv"
TERMINAL_TYPE_LISTS = ("config/routines/terminals/type_lists.cpp", "g_type_lists_cand")
TERMINAL_TYPE_ITEMS, LINE_TYPE_ITEMS = 2000, 2100
ENUM_TEXTS = "shell/tools/tables/enumtexts.tsv"


def offered_type_lists(source):
    """The menus of types the port rows' menu builds: ("terminal types", [types]) for each list
    of the routines' candidate terminal types, ("line types", [types]) for the external lines."""
    lists = []
    path, name = TERMINAL_TYPE_LISTS
    try:
        with open(os.path.join(source, path), encoding="utf-8") as f:
            code = f.read()
    except OSError:
        code = ""
    for m in re.finditer(r"type_lists_fill\(\s*%s\s*,\s*\w+\s*,\s*\{([^}]*)\}\)" % name, code):
        lists.append(("terminal types %s" % m.group(1).replace(" ", ""),
                      [int(v) for v in m.group(1).split(",") if v.strip()], TERMINAL_TYPE_ITEMS))
    try:
        with open(os.path.join(source, ENUM_TEXTS), encoding="utf-8") as f:
            lines = [row.split("\t") for row in f if row.startswith("Xltgtyp\t")]
    except OSError:
        lines = []
    if lines:
        lists.append(("line types", [int(row[1]) for row in lines], LINE_TYPE_ITEMS))
    return lists


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n"}.get(m.group(1), m.group(1)), text)


def letter(caption):
    """The access letter of `caption`, lower case; "" when it has none ("&&" is a '&')."""
    i = 0
    while i + 1 < len(caption):
        if caption[i] == "&":
            if caption[i + 1] != "&":
                return caption[i + 1].lower()
            i += 1
        i += 1
    return ""


def shown(caption):
    return caption.replace("&&", "\0").replace("&", "").replace("\0", "&").split("\t")[0]


class Table:
    """One resource table: its strings, menus and dialogs, each text by language."""

    def __init__(self, path, name):
        self.name = name
        self.strings, self.menus, self.dialogs = {}, {}, {}
        stack = {}  # menu -> the popups open at each depth
        for row in tablereader.rows(path, max_columns=10, pad=10):
            kind = row[0].strip()
            texts = {lang: unescape(row[TEXT_COLUMN[lang]] or row[TEXT_COLUMN["en"]]) for lang in LANGS}
            if kind == "STRING":
                self.strings[int(row[1])] = texts
            elif kind == "MENU":
                self.menus[int(row[1])] = []
                stack[int(row[1])] = [self.menus[int(row[1])]]
            elif kind == "ITEM":
                owner, depth, flags = int(row[2]), int(row[3] or 0), set(filter(None, row[4].strip().split(",")))
                levels = stack[owner]
                del levels[depth + 1:]
                item = {"where": row.where, "texts": texts, "separator": "SEPARATOR" in flags, "items": []}
                levels[depth].append(item)
                if "POPUP" in flags:
                    levels.append(item["items"])
            elif kind == "DIALOG":
                self.dialogs[int(row[1])] = {"where": row.where, "texts": texts, "controls": []}
            elif kind == "CONTROL":
                hints = row[9].strip()
                self.dialogs.setdefault(int(row[2]), {"where": row.where, "texts": {}, "controls": []})
                self.dialogs[int(row[2])]["controls"].append({
                    "where": row.where, "id": int(row[1]), "kind": row[3].strip(), "texts": texts,
                    "flags": set(filter(None, row[4].strip().split(","))),
                    "placed": bool(row[8].strip()) or "row=" in hints})

    def shown_menu(self, menu):
        """The items a menu template shows: a popup template's inner items, a bar's entries."""
        top = self.menus[menu]
        return top[0]["items"] if len(top) == 1 and top[0]["items"] else top


def menu_faults(where, items, lang, reserved=()):
    """The faults of one menu as shown (and of its popups): an item without a letter, a letter on
    two items."""
    faults, by_letter = [], {}
    for caption in reserved:
        by_letter.setdefault(letter(caption), []).append(shown(caption))
    for item in items:
        caption = item["texts"][lang]
        if item["separator"] or not caption.strip():
            continue
        if not letter(caption):
            faults.append("%s: %s: menu %s: '%s' has no access letter" % (item["where"], lang, where, shown(caption)))
        else:
            by_letter.setdefault(letter(caption), []).append(shown(caption))
        if item["items"]:
            faults += menu_faults(where + " > " + shown(caption), item["items"], lang)
    for key, captions in sorted(by_letter.items()):
        if key and len(captions) > 1:
            faults.append("%s: %s: menu %s: Alt+%s on %s" % (
                items[0]["where"] if items else "?", lang, where, key.upper(), " | ".join(captions)))
    return faults


def takes_letter(controls, i):
    """Whether control i is a caption a person reaches by its letter."""
    c = controls[i]
    if "HIDDEN" in c["flags"] or not c["texts"]["en"].strip():
        return False
    if c["kind"] in ("CHECK", "RADIO", "BUTTON"):
        return True
    if c["kind"] == "STATIC" and "MULTILINE" not in c["flags"]:
        return field_of(controls, i) is not None
    return False


def field_of(controls, i):
    """The field the label at i names: the control after it, or, for a label of a grid's row that
    ends with ':' and is followed by column headings (labels without ':'), the first field after
    the headings, unless the first heading carries a letter of its own for it. None when it names
    no field."""
    if i + 1 < len(controls) and controls[i + 1]["kind"] in INPUTS:
        return controls[i + 1]
    if not controls[i]["texts"]["en"].rstrip().endswith(":") or i + 1 >= len(controls) or \
            letter(controls[i + 1]["texts"]["en"]):
        return None
    j = i + 1
    while j < len(controls) and controls[j]["kind"] == "STATIC" and "MULTILINE" not in controls[j]["flags"] and \
            not controls[j]["texts"]["en"].rstrip().endswith(":"):
        j += 1
    return controls[j] if j > i + 1 and j < len(controls) and controls[j]["kind"] in INPUTS else None


def beside(label, controls):
    """Whether the field `label` names is one line high (a label stands beside it)."""
    field = field_of(controls, controls.index(label))
    return field["kind"] in ONE_LINE and "MULTILINE" not in field["flags"]


def page_kinds(table, number, title):
    """Whether a page without OK is a wizard's ("wizard"), a property sheet's ("sheet") or either
    (a page without a title, whose sheet names it)."""
    if not title.strip():
        return ("sheet", "wizard")
    if WIZARD_TITLE.search(title) or "assist" in table.name or number in WIZARD_PAGES.get(table.name, ()):
        return ("wizard",)
    return ("sheet",)


def dialog_faults(table, number, dialog, lang, around):
    """The faults of one dialog template in `lang`; `around` are the host's captions by kind."""
    faults, by_letter = [], {}
    title = dialog["texts"].get("en", "")
    controls = dialog["controls"]
    takers = [c for i, c in enumerate(controls) if takes_letter(controls, i)]
    # The rows of a form repeat their captions ("No.:", "Delete"): told apart by their place, they
    # may go without a letter, as may a caption of signs alone ("...", "-->").
    repeated = {text for text in (shown(c["texts"][lang]) for c in takers)
                if sum(shown(o["texts"][lang]) == text for o in takers) > 1}
    if not any(c["id"] == 1 and c["kind"] == "BUTTON" for c in controls):  # a page: the host's buttons
        for kind in page_kinds(table, number, title):
            for caption in around[kind][lang]:
                by_letter.setdefault(letter(caption), []).append(shown(caption))
    name = "dialog %d (%s)" % (number, title)
    # A letter a caption carries though it takes none is as much in the way.
    for c in controls:
        if c not in takers and "HIDDEN" not in c["flags"] and letter(c["texts"][lang]):
            by_letter.setdefault(letter(c["texts"][lang]), []).append(shown(c["texts"][lang]))
    for c in takers:
        caption = c["texts"][lang]
        # A button of signs alone ("...") may go without; a label of signs ("+") names a field that
        # a letter must reach all the same.
        signs = not any(ch.isalnum() for ch in caption) and c["kind"] != "STATIC"
        if not letter(caption) and (shown(caption) in repeated or signs):
            pass
        elif not letter(caption):
            faults.append("%s: %s: %s: '%s' has no access letter" % (c["where"], lang, name, shown(caption)))
        else:
            by_letter.setdefault(letter(caption), []).append(shown(caption))
        if c["kind"] == "STATIC" and not c["placed"] and beside(c, controls) and not caption.rstrip().endswith(":"):
            faults.append("%s: %s: %s: label '%s' ends with no ':' and so stands above its field" % (
                c["where"], lang, name, shown(caption)))
    for key, captions in sorted(by_letter.items()):
        if key and len(captions) > 1:
            faults.append("%s: %s: %s: Alt+%s on %s" % (dialog["where"], lang, name, key.upper(), " | ".join(captions)))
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
                name = os.path.relpath(os.path.join(folder, f), source)
                out[name] = Table(os.path.join(folder, f), name)
    return out


def faults_of(source):
    tables = tables_of(source)
    platform = tables.get("platform/ui/res/platform_ui.res.tsv")
    around = {kind: {lang: [platform.strings[s][lang] for s in strings] if platform else [] for lang in LANGS}
              for kind, strings in (("sheet", SHEET_STRINGS), ("wizard", WIZARD_STRINGS))}
    pane, browser = tables.get(LIST_PANE), tables.get(BROWSER)
    faults = []
    for name, table in tables.items():
        for lang in LANGS:
            for number in table.menus:
                faults += menu_faults("%d" % number, table.shown_menu(number), lang)
            for number, dialog in table.dialogs.items():
                faults += dialog_faults(table, number, dialog, lang, around)
            # The list pane's background menu: its View popup and commands, then the folder's.
            backgrounds = (FOLDER_BACKGROUND_MENU,) + BACKGROUND_MENUS.get(name, ())
            for number in (m for m in backgrounds if m in table.menus) if pane and table is not pane else ():
                reserved = [pane.strings[LIST_PANE_VIEW_CAPTION][lang]] + [
                    i["texts"][lang] for i in pane.shown_menu(LIST_PANE_COMMANDS) if not i["separator"]]
                faults += menu_faults("%d with the list pane's" % number, table.shown_menu(number), lang, reserved)
    for name, menus in COMPOSED.items():
        table = tables.get(name)
        for where, strings in menus if table else ():
            items = [{"where": name, "texts": table.strings[s], "separator": False, "items": []} for s in strings]
            faults += [f for lang in LANGS for f in menu_faults(where, items, lang)]
    for name, labels in SET_LABELS.items():
        table = tables.get(name)
        for number, control, strings in labels if table else ():
            label = next(c for c in table.dialogs[number]["controls"] if c["id"] == control)
            faults += ["%s: %s: dialog %d: string %d '%s' is set on '%s' without its letter %s" % (
                name, lang, number, s, shown(table.strings[s][lang]), shown(label["texts"][lang]),
                letter(label["texts"][lang]).upper())
                for lang in LANGS for s in strings if letter(table.strings[s][lang]) != letter(label["texts"][lang])]
    table = tables.get(HARDWARE)
    for where, types, base in offered_type_lists(source) if table else ():
        missing = [t for t in types if base + t not in table.strings]
        faults += ["%s: port rows > New: %s: type %d has no menu string %d" % (HARDWARE, where, t, base + t)
                   for t in missing]
        items = [{"where": HARDWARE, "texts": table.strings[base + t], "separator": False, "items": []}
                 for t in types if t not in missing]
        faults += [f for lang in LANGS for f in menu_faults("port rows > New > " + where, items, lang)]
    if browser:
        bar = [{"where": BROWSER, "texts": browser.strings[s], "separator": False, "items": []} for s in BROWSER_BAR]
        faults += [f for lang in LANGS for f in menu_faults("bar", bar, lang)]
    if pane and browser:
        for lang in LANGS:
            faults += menu_faults("View of the menu bar", pane.shown_menu(LIST_PANE_MODES), lang,
                                  [browser.strings[s][lang] for s in BROWSER_VIEW_STRINGS])
    return faults


class AccessLetters(unittest.TestCase):
    def test_every_table_gives_each_caption_its_own_letter(self):
        faults = faults_of(SOURCE)
        self.assertEqual(faults, [], "%d captions:\n%s" % (len(faults), "\n".join(faults)))

    def test_a_planted_table_shows_each_fault(self):
        planted = "\n".join("\t".join(cells) for cells in [
            ("MENU", "1"),
            ("ITEM", "", "1", "0", "POPUP", "Folder", "Ordner", "Dossier"),
            ("ITEM", "10", "1", "1", "", "&Explorer", "&Explorer", "E&xplorateur"),
            ("ITEM", "", "1", "1", "SEPARATOR"),
            ("ITEM", "11", "1", "1", "", "&Properties", "&Eigenschaften", "&Propriétés"),
            ("ITEM", "", "1", "1", "POPUP", "&New", "&Neu", "&Nouveau"),
            ("ITEM", "12", "1", "2", "", "Import...", "&Importieren...", "&Importer..."),
            ("STRING", "900", "", "", "", "Name: various", "&Name: verschieden", "&Nom : divers"),
            # A port's terminal types: the second shares the first's letter in English, the third
            # has no menu string.
            ("STRING", "2013", "", "", "", "&Analogue", "&Analog", "&Analogique"),
            ("STRING", "2015", "", "", "", "&Announcement", "&Durchsage", "A&nnonce"),
            ("MENU", "202"),
            ("ITEM", "", "202", "0", "POPUP", "Background", "Hintergrund", "Fond"),
            ("ITEM", "13", "202", "1", "", "&Create", "&Anlegen", "&Créer"),
            ("DIALOG", "5", "", "", "", "General", "Allgemein", "Général"),
            ("CONTROL", "100", "5", "STATIC", "", "&Name:", "&Name:", "&Nom :"),
            ("CONTROL", "101", "5", "EDIT"),
            ("CONTROL", "102", "5", "STATIC", "", "Postcode", "&PLZ", "&CP"),
            ("CONTROL", "103", "5", "EDIT"),
            ("CONTROL", "104", "5", "STATIC", "MULTILINE", "Type a name.", "Geben Sie einen Namen ein.", "Un nom."),
            ("CONTROL", "105", "5", "EDIT"),
            ("CONTROL", "106", "5", "CHECK", "", "&Active", "&Übergeordnet", "&Actif"),
            ("CONTROL", "107", "5", "STATIC", "", "Header", "Kopf", "Tête"),
            ("CONTROL", "108", "5", "STATIC", "", "&ID:", "&ID:", "&ID :", "", "row=0"),
            ("CONTROL", "109", "5", "EDIT", "", "", "", "", "", "row=0;col=1"),
            # A grid row's label over column headings, and a label of signs between two fields.
            ("CONTROL", "114", "5", "STATIC", "", "Number:", "&Nummer:", "N&uméro :", "", "row=1"),
            ("CONTROL", "115", "5", "STATIC", "", "Country", "Land", "Pays", "", "row=1;col=1"),
            ("CONTROL", "119", "5", "STATIC", "", "A&rea", "Or&t", "Ré&gion", "", "row=1;col=2"),
            ("CONTROL", "116", "5", "EDIT", "", "", "", "", "", "row=2;col=1"),
            ("CONTROL", "117", "5", "STATIC", "", "+", "+", "+", "", "row=2;col=2"),
            ("CONTROL", "118", "5", "EDIT", "", "", "", "", "", "row=2;col=3"),
            ("DIALOG", "6", "", "", "", "Line Wizard", "Leitungs-Assistent", "Assistant de ligne"),
            ("CONTROL", "110", "6", "STATIC", "", "&Next number:", "&Zielnummer:", "&Numéro suivant :"),
            ("CONTROL", "111", "6", "EDIT"),
            ("DIALOG", "7", "", "", "", "Login", "Anmeldung", "Connexion"),
            ("CONTROL", "112", "7", "STATIC", "", "&Password:", "&Passwort:", "&Mot de passe :"),
            ("CONTROL", "113", "7", "EDIT", "PASSWORD"),
            ("CONTROL", "1", "7", "BUTTON", "DEFAULT", "&OK", "&OK", "&OK"),
            ("CONTROL", "2", "7", "BUTTON", "", "Cancel", "&Abbrechen", "&Annuler"),
        ]) + "\n"
        with tempfile.TemporaryDirectory() as root:
            for name, text in ((os.path.join("plugins", "probe", "res", "probe.res.tsv"), planted),
                               (os.path.join("platform", "ui", "res", "platform_ui.res.tsv"),
                                "STRING\t12\t\t\t\t&Apply\t&Übernehmen\t&Appliquer\n"
                                "STRING\t18\t\t\t\t< &Back\t< &Zurück\t< &Précédent\n"
                                "STRING\t19\t\t\t\t&Next >\t&Weiter >\t&Suivant >\n"),
                               (LIST_PANE, "STRING\t101\t\t\t\t&View\t&Ansicht\t&Affichage\nMENU\t212\n"
                                "ITEM\t\t212\t0\tPOPUP\tList\tListe\tListe\n"
                                "ITEM\t1\t212\t1\t\t&Print...\t&Drucken...\t&Imprimer...\n"),
                               (TERMINAL_TYPE_LISTS[0], "type_lists_fill(g_type_lists_cand, n, {13, 15, 37});\n")):
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                    f.write(text)
            probe = os.path.join("plugins", "probe", "res", "probe.res.tsv")
            SET_LABELS[probe] = [(5, 100, (900,))]
            global HARDWARE
            hardware, HARDWARE = HARDWARE, probe  # the probe's strings as the port menu's items
            try:
                faults = [f.split(": ", 1)[1] for f in faults_of(root)]
            finally:
                del SET_LABELS[probe]
                HARDWARE = hardware
        self.assertEqual(sorted(faults), sorted([
            "en: menu 1 > New: 'Import...' has no access letter",
            "de: menu 1: Alt+E on Explorer | Eigenschaften",
            "de: menu 202 with the list pane's: Alt+A on Ansicht | Anlegen",
            "en: dialog 5 (General): 'Postcode' has no access letter",
            "en: dialog 5 (General): label 'Postcode' ends with no ':' and so stands above its field",
            "de: dialog 5 (General): label 'PLZ' ends with no ':' and so stands above its field",
            "fr: dialog 5 (General): label 'CP' ends with no ':' and so stands above its field",
            "en: dialog 5 (General): Alt+A on Apply | Active",
            "de: dialog 5 (General): Alt+Ü on Übernehmen | Übergeordnet",
            "fr: dialog 5 (General): Alt+A on Appliquer | Actif",
            "en: dialog 6 (Line Wizard): Alt+N on Next > | Next number:",
            "de: dialog 6 (Line Wizard): Alt+Z on < Zurück | Zielnummer:",
            "en: dialog 7 (Login): 'Cancel' has no access letter",
            "en: dialog 5: string 900 'Name: various' is set on 'Name:' without its letter N",
            "en: dialog 5 (General): 'Number:' has no access letter",
            "en: dialog 5 (General): '+' has no access letter",
            "de: dialog 5 (General): '+' has no access letter",
            "fr: dialog 5 (General): '+' has no access letter",
            "de: dialog 5 (General): Alt+N on Name: | Nummer:",
            "port rows > New: terminal types 13,15,37: type 37 has no menu string 2037",
            "en: menu port rows > New > terminal types 13,15,37: Alt+A on Analogue | Announcement",
        ]))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    SOURCE = sys.argv.pop(1)
    unittest.main()
