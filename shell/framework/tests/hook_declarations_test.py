#!/usr/bin/env python3
"""The kit's hooks cannot be misspelled, of a row folder or of a folder on FolderBase alone:
hook_probe.cpp compiles with their hooks declared, and fails to compile, saying what is wrong,
with a hook misspelled in the folder, a word of its kHooks misspelled, a hook the folder has but
does not declare, no kHooks, and another kit's kHooks. Compiled with the flags the build gives
the kit's own tests (read from the build tree's compile database), syntax only.
Usage: hook_declarations_test.py BUILD_DIR
"""
import json
import os
import shlex
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "hook_probe.cpp")
BUILD = None


def kit_test_flags():
    """The compiler and flags of a source of ferovan_folder_tests, without its output, input and
    precompiled header."""
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        args = entry.get("arguments") or shlex.split(entry["command"])
        if "ferovan_folder_tests.dir" in entry.get("command", " ".join(args)):
            break
    else:
        raise RuntimeError("the compile database holds no source of ferovan_folder_tests")
    kept, skip = [], 0
    for at, arg in enumerate(args):
        if skip:
            skip -= 1
            continue
        if arg in ("-o", "-c", "-MF", "-MT", "-include"):
            skip = 1
            continue
        # clang is given its precompiled header as "-Xclang -include-pch -Xclang <file>" and
        # "-Xclang -include -Xclang <header>".
        if arg == "-Xclang" and at + 1 < len(args) and args[at + 1] in ("-include-pch", "-include"):
            skip = 3
            continue
        if arg in ("-MD", "-Winvalid-pch") or arg == entry["file"]:
            continue
        kept.append(arg)
    # The build's launcher (a compiler cache) is not needed for a syntax check.
    while kept and not os.path.basename(kept[0]).startswith(("c++", "g++", "clang")):
        kept.pop(0)
    return kept, entry["directory"]


class HookDeclarations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        flags, directory = kit_test_flags()
        cls.runs = {}
        for form in range(10):
            cls.runs[form] = subprocess.Popen(flags + [f"-DHOOK_FORM={form}", "-fsyntax-only", PROBE], cwd=directory,
                                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        cls.answers = {form: (run.wait(), run.stdout.read()) for form, run in cls.runs.items()}
        for run in cls.runs.values():
            run.stdout.close()

    def check_fails(self, form, *wanted):
        status, output = self.answers[form]
        self.assertNotEqual(status, 0, f"form {form} compiled")
        for text in wanted:
            self.assertIn(text, output)

    def test_declared_hooks_compile(self):
        status, output = self.answers[0]
        self.assertEqual(status, 0, output)

    def test_a_hook_misspelled_in_the_folder_fails_naming_it(self):
        self.check_fails(1, "kHooks declares the hook `is_item`, which the kit cannot call")

    def test_a_word_misspelled_in_khooks_fails_at_the_declaration(self):
        self.check_fails(2, "kHooks_names_a_word_that_is_no_hook_of_the_kit", 'is_itme kPlainNames')

    def test_a_hook_left_out_of_khooks_fails_naming_it(self):
        self.check_fails(3, "the folder has the hook `is_heading` but its kHooks does not declare it",
                         "the folder has the hook `kPlainNames`")

    def test_a_folder_without_khooks_fails_saying_what_to_write(self):
        for form in (4, 8):
            with self.subTest(form=form):
                self.check_fails(form, "the folder declares no kHooks", "a folder without hooks writes `kHooks{}`")

    # The folder on FolderBase alone: icons, image_index, kListViewStyle, ... are checked alike.
    def test_a_folder_base_hook_misspelled_in_the_folder_fails_naming_it(self):
        self.check_fails(5, "kHooks declares the hook `icons`, which the kit cannot call")

    def test_a_folder_base_word_misspelled_in_khooks_fails_at_the_declaration(self):
        self.check_fails(6, "kHooks_names_a_word_that_is_no_hook_of_the_kit", 'icnos kListViewStyle')

    def test_a_folder_base_hook_left_out_of_khooks_fails_naming_it(self):
        self.check_fails(7, "the folder has the hook `image_index` but its kHooks does not declare it")

    def test_a_row_kits_khooks_on_a_folder_base_folder_fails(self):
        # the row kit's words would let FolderBase's hooks pass unchecked
        self.check_fails(9, "the folder's kHooks is another kit's")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    BUILD = sys.argv.pop(1)
    unittest.main()
