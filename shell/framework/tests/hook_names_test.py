#!/usr/bin/env python3
"""A kit hook misspelled and also left out of kHooks compiles (C++ cannot list a class's members,
and to the compiler such a member is an unused helper): the kit then calls its default. So this
check reads the sources: every member a folder class declares (a class on RowFolder or
FolderBase, one that declares kHooks, and the classes derived from those) is a hook of the kit
(ferovan/row_hooks.h), a member every folder supplies, an override, a data member, one that
something else names (in its folder's files, or anywhere for a member declared in a header), or
one the folder marks as its own in OWN below; whatever its distance from a hook's name, any other
is reported. The tree holds none; a planted folder shows a misspelling of each kind named and a
used helper passed over.
Usage: hook_names_test.py SOURCE_DIR
"""
import os
import re
import sys
import tempfile
import unittest
from collections import Counter

SOURCE = None
HOOKS_HEADER = "shell/framework/include/ferovan/row_hooks.h"
# Where folders are written; the kit's own probe plants misspellings on purpose.
FOLDER_TREES = ("plugins", "shell", "examples")
PLANTED = {os.path.join("shell", "framework", "tests", "hook_probe.cpp")}
# What every folder supplies and the kit always calls: misspelled, it fails the build already.
KIT_CALLS = {"kClsid", "class_name", "columns", "column_text", "compare", "name_of", "attributes", "menu_of",
             "OnMenuCommand", "item_verbs", "kHooks"}
# Members of folder classes that are their folder's own and that nothing in the sources names
# (the kit's COM interfaces call them), by file and class.
OWN = {
    # The logon registration's state, an accessor for tests as the hardware folder's (whose
    # tests ask it); nothing asks these yet.
    ("plugins/provider/sip_folder.cpp", "CSipFolder"): {"notifications_registered"},
    ("plugins/provider/accounts.cpp", "CProviderFolder"): {"notifications_registered"},
    ("plugins/lines/bundle_folders.cpp", "CBndlFolder"): {"notifications_registered"},
    ("plugins/numplan/folder.cpp", "CRpAllFolder"): {"notifications_registered"},
}

CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*([^{;]*?)\{", re.S)
KIT_BASE = re.compile(r"\b(?:RowFolder|FolderBase)\s*<")
NOT_A_MEMBER = re.compile(r"^(?:using|typedef|friend|class|struct|enum|union|static_assert|template\s*<[^>]*>\s*"
                          r"(?:class|struct|using))\b")
ACCESS = re.compile(r"^\s*(?:(?:public|private|protected)\s*:\s*)+")
TEMPLATE = re.compile(r"^\s*template\s*<")
WORD = re.compile(r"\b[A-Za-z_]\w*\b")
# A member function defined out of its class, at the start of a line: "HRESULT CFolder::name(".
DEFINITION = re.compile(r"^(?:[\w:<>*&,]+[ \t]+)+(\w+)::(\w+)[ \t]*\(", re.M)
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def hook_names(source):
    with open(os.path.join(source, HOOKS_HEADER), encoding="utf-8") as f:
        return set(re.findall(r"^\s*X\((\w+),", f.read(), re.M))


def code_of(text):
    """The text without comments, and with each string literal empty."""
    return COMMENT_OR_TEXT.sub(lambda m: "" if m.group(0).startswith("/") else '""', text)


def class_bodies(text):
    """(name, bases, the body's own statements, the whole body) of each class; a nested body
    (a member function's, an initializer's) ends its statement."""
    for m in CLASS.finditer(text):
        depth, i, own = 1, m.end(), []
        while depth and i < len(text):
            c = text[i]
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 1:
                    own.append(";")
            elif depth == 1:
                own.append(c)
            i += 1
        yield m.group(1), m.group(2), "".join(own), text[m.end():i]


def without_template_head(statement):
    """The statement after a leading template<...> (its angle brackets nested)."""
    if not TEMPLATE.match(statement):
        return statement
    depth, i = 0, statement.index("<")
    while i < len(statement):
        depth += {"<": 1, ">": -1}.get(statement[i], 0)
        i += 1
        if depth == 0:
            break
    return statement[i:]


def declared_members(own, class_name):
    """The member functions and constants the statements declare (not types, data members ending
    in '_', constructors, operators or overrides)."""
    for statement in own.split(";"):
        statement = without_template_head(ACCESS.sub("", statement)).strip()
        if not statement or NOT_A_MEMBER.match(statement):
            continue
        paren = statement.find("(")
        head = statement if paren < 0 else statement[:paren]
        head = re.split(r"=|\[", head, maxsplit=1)[0]
        names = re.findall(r"~?\b[A-Za-z_]\w*\b", head)
        if not names or "operator" in names:
            continue
        name = names[-1]
        tail = statement[statement.rfind(")"):] if paren >= 0 else ""
        if (name.startswith("~") or name == class_name or name.endswith("_") or name.isupper()
                or re.search(r"\b(?:override|final)\b", tail)):
            continue
        yield name


def unnamed_members(source, trees=FOLDER_TREES):
    """(file, class, member) of each folder-class member that is no hook and that nothing names."""
    hooks = hook_names(source)
    folders = []  # (folder, its code by file name)
    for tree in trees:
        for folder, _, files in os.walk(os.path.join(source, tree)):
            texts = {}
            for f in files:
                if f.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as stream:
                        texts[f] = code_of(stream.read())
            if texts:
                folders.append((folder, texts))
    # Folder classes: on the kit's bases or declaring kHooks, and the classes derived from those.
    kit_classes = set()
    for _, texts in folders:
        for text in texts.values():
            for name, bases, _, body in class_bodies(text):
                if KIT_BASE.search(bases) or "kHooks" in body:
                    kit_classes.add(name)
    on_kit_class = re.compile(r"\b(?:%s)\b" % "|".join(map(re.escape, sorted(kit_classes)))) if kit_classes else None
    # The members each folder class declares, and how often each name is written: in each
    # folder, and anywhere.
    declared = []  # (folder index, file, path, class, member)
    for at, (folder, texts) in enumerate(folders):
        for f, text in texts.items():
            path = os.path.relpath(os.path.join(folder, f), source)
            if path in PLANTED:
                continue
            for name, bases, own, _ in class_bodies(text):
                if name in kit_classes or (on_kit_class and on_kit_class.search(bases)):
                    declared += [(at, f, path, name, m) for m in sorted(set(declared_members(own, name)))]
    written = [Counter(WORD.findall("\n".join(texts.values()))) for _, texts in folders]
    written_anywhere = sum(written, Counter())
    # Declarations count as no use: in the class, and a member function defined out of line.
    declarations = [Counter() for _ in folders]
    for at, _, _, _, member in declared:
        declarations[at][member] += 1
    for at, (_, texts) in enumerate(folders):
        for text in texts.values():
            declarations[at].update(m for c, m in DEFINITION.findall(text) if c in kit_classes)
    declarations_anywhere = sum(declarations, Counter())
    found = []
    for at, f, path, name, member in declared:
        if member in hooks or member in KIT_CALLS or member in OWN.get((path, name), ()):
            continue
        # A helper is named by its folder (a header's by whoever includes it) beyond its
        # declarations; a misspelled hook by nobody.
        if f.endswith(".h"):
            uses = written_anywhere[member] - declarations_anywhere[member]
        else:
            uses = written[at][member] - declarations[at][member]
        if uses < 1:
            found.append((path, name, member))
    return found


class HookNames(unittest.TestCase):
    def test_every_folder_member_is_a_hook_or_named_elsewhere(self):
        found = unnamed_members(SOURCE)
        self.assertEqual(found, [], "members of folder classes that are no kit hook and that nothing names (a "
                                    "misspelled hook, or the folder's own: then add it to OWN):\n" +
                         "\n".join("%s: %s::%s" % f for f in found))

    def test_a_planted_folder_shows_each_misspelling(self):
        planted = """
class Probe final : public Ferovan::RowFolder<Probe, CPidl, Rows, Traits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"holds"};
  bool is_header(LPCITEMIDLIST) const { return true; }          // is_header: three letters off is_heading
  static constexpr bool kPlainNmaes = true;                      // a constant two letters off
  bool IsHeading(LPCITEMIDLIST) const { return false; }          // the hook in another style
  template <class T> int sortkey(const T&) const { return 0; }   // a member template
  bool holds(LPCITEMIDLIST item) { return hold(item); }          // a hook
  bool hold(LPCITEMIDLIST) { return true; }                      // a helper its folder names
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, ULONG*) override;  // an override
  Probe();
  bool is_itme(LPCITEMIDLIST) const;                             // defined below
  int helper_ = 0;
  using Base = Ferovan::RowFolder<Probe, CPidl, Rows, Traits>;
};
class Leaf final : public Probe {
  bool is_separetor(LPCITEMIDLIST) const { return false; }  // on a folder class, no kHooks of its own
  bool own_rule() const { return true; }                    // marked as the folder's own
};
bool Probe::is_itme(LPCITEMIDLIST) const { return true; }
"""
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(HOOKS_HEADER)))
            with open(os.path.join(SOURCE, HOOKS_HEADER), encoding="utf-8") as f:
                header = f.read()
            with open(os.path.join(root, HOOKS_HEADER), "w", encoding="utf-8") as f:
                f.write(header)
            os.makedirs(os.path.join(root, "plugins", "probe"))
            with open(os.path.join(root, "plugins", "probe", "folder.cpp"), "w", encoding="utf-8") as f:
                f.write(planted)
            OWN[(os.path.join("plugins", "probe", "folder.cpp"), "Leaf")] = {"own_rule"}
            try:
                found = unnamed_members(root, ("plugins",))
            finally:
                del OWN[(os.path.join("plugins", "probe", "folder.cpp"), "Leaf")]
        self.assertEqual([(cls, member) for _, cls, member in found],
                         [("Probe", "IsHeading"), ("Probe", "is_header"), ("Probe", "is_itme"),
                          ("Probe", "kPlainNmaes"), ("Probe", "sortkey"), ("Leaf", "is_separetor")])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    SOURCE = sys.argv.pop(1)
    unittest.main()
