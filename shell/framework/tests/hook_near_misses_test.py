#!/usr/bin/env python3
"""A kit hook misspelled and also left out of kHooks compiles (C++ cannot list a class's members,
and to the compiler such a member is an unused helper), so this check reads the sources: a
member of a folder class (one on RowFolder or FolderBase, or one that declares kHooks) whose name
is a hook's name written another way (case, underscores) or one or two letters off it, and that
nothing else in its folder names, is reported with the hook it misses. The tree holds none; a
planted folder shows each kind found and a used helper of a like name passed over.
Usage: hook_near_misses_test.py SOURCE_DIR
"""
import os
import re
import sys
import tempfile
import unittest

SOURCE = None
HOOKS_HEADER = "shell/framework/include/ferovan/row_hooks.h"
# Where folders are written; the kit's own probe plants misspellings on purpose.
FOLDER_TREES = ("plugins", "shell", "examples")
PLANTED = {os.path.join("shell", "framework", "tests", "hook_probe.cpp")}
# What every folder supplies and the kit always calls: misspelled, it fails the build already.
KIT_CALLS = {"kClsid", "class_name", "columns", "column_text", "compare", "name_of", "attributes", "menu_of",
             "OnMenuCommand", "item_verbs", "kHooks"}

CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*([^{;]*?)\{", re.S)
KIT_BASE = re.compile(r"\b(?:RowFolder|FolderBase)\s*<")
DECLARED_NAME = re.compile(r"\b([A-Za-z_]\w*)\s*(?:\(|\{|=(?!=)|;)")


def hook_names(source):
    with open(os.path.join(source, HOOKS_HEADER), encoding="utf-8") as f:
        return sorted(set(re.findall(r"^\s*X\((\w+),", f.read(), re.M)))


def normal(name):
    return name.replace("_", "").lower()


def distance(a, b):
    """Edits (insert, delete, replace, swap of neighbours) from a to b."""
    rows = [list(range(len(b) + 1))]
    for i in range(1, len(a) + 1):
        row = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            row[j] = min(rows[-1][j] + 1, row[j - 1] + 1, rows[-1][j - 1] + (a[i - 1] != b[j - 1]))
            if i > 1 and j > 1 and a[i - 1] == b[j - 2] and a[i - 2] == b[j - 1]:
                row[j] = min(row[j], rows[-2][j - 2] + 1)
        rows.append(row)
    return rows[-1][-1]


def missed_hook(name, hooks):
    """The hook `name` is a way of writing, if any."""
    if name in hooks or name in KIT_CALLS or name.endswith("_"):
        return None
    for hook in hooks:
        a, b = normal(name), normal(hook)
        if a == b or (abs(len(a) - len(b)) <= 2 and distance(a, b) <= (1 if len(b) <= 6 else 2)):
            return hook
    return None


def class_bodies(text):
    """(name, bases, the body's own declarations, nested bodies left out) of each class."""
    for m in CLASS.finditer(text):
        depth, i, own = 1, m.end(), []
        while depth and i < len(text):
            c = text[i]
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
            elif depth == 1:
                own.append(c)
            i += 1
        yield m.group(1), m.group(2), "".join(own), text[m.end():i]


def near_misses(source, trees=FOLDER_TREES):
    hooks = hook_names(source)
    folders = []  # (folder, its texts by file name)
    for tree in trees:
        for folder, _, files in os.walk(os.path.join(source, tree)):
            texts = {}
            for f in files:
                if f.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as stream:
                        texts[f] = stream.read()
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
    found = []
    for folder, texts in folders:
        everything = "\n".join(texts.values())
        for f, text in texts.items():
            path = os.path.relpath(os.path.join(folder, f), source)
            if path in PLANTED:
                continue
            for name, bases, own, body in class_bodies(text):
                if name not in kit_classes and not (on_kit_class and on_kit_class.search(bases)):
                    continue
                for member in sorted(set(DECLARED_NAME.findall(own))):
                    hook = missed_hook(member, hooks)
                    # A helper of a like name is used by its folder; a missed hook by nobody.
                    if hook and len(re.findall(r"\b%s\b" % re.escape(member), everything)) < 2:
                        found.append((path, name, member, hook))
    return found


class HookNearMisses(unittest.TestCase):
    def test_the_tree_has_no_missed_hook(self):
        self.assertEqual(near_misses(SOURCE), [])

    def test_a_planted_folder_shows_each_kind(self):
        planted = """
class Probe final : public Ferovan::RowFolder<Probe, CPidl, Rows, Traits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"holds"};
  bool is_itme(LPCITEMIDLIST) const { return true; }        // two letters swapped
  static constexpr bool kPlainNmaes = true;                 // the same in a constant
  bool IsHeading(LPCITEMIDLIST) const { return false; }     // the hook in another style
  bool holds(LPCITEMIDLIST item) { return hold(item); }     // declared: no miss
  bool hold(LPCITEMIDLIST) { return true; }                 // a like name its folder uses
  int helper_ = 0;
};
class Leaf final : public Probe {
  bool is_separetor(LPCITEMIDLIST) const { return false; }  // on a folder class, no kHooks of its own
};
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
            found = near_misses(root, ("plugins",))
        self.assertEqual([(member, hook) for _, _, member, hook in found],
                         [("IsHeading", "is_heading"), ("is_itme", "is_item"), ("kPlainNmaes", "kPlainNames"),
                          ("is_separetor", "is_separator")])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    SOURCE = sys.argv.pop(1)
    unittest.main()
