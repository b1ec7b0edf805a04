#!/usr/bin/env python3
"""The layers point down: a folder includes no header of a layer above it.

Scans the #include lines of the sources below each folder of the rules and fails with
file:line for every include of a header a rule forbids there. Usage: layer_includes_test.py ROOT
"""
import os
import re
import sys

# Header prefixes of the desktop side (the shell's libraries and their kits).
DESKTOP = ("frvtools/", "ferovan/", "frvtop/", "frvlistpane/", "zltbrowser/", "frvnfclient/")
# The framework kit and what stands on it, which frvtools sits below.
ABOVE_FRVTOOLS = ("ferovan/", "frvtop/", "frvlistpane/", "zltbrowser/", "frvnfclient/")
# The services, which frvbase sits below.
SERVICES = ("systems/", "signon/")

# (folder, forbidden prefixes, why, folders below it that the rule leaves out)
RULES = [
    ("platform", DESKTOP + SERVICES + ("frvbase/", "frvjournal/"), "the platform layers sit below everything", ()),
    ("services", DESKTOP, "the services sit below the desktop", ()),
    ("services/base", SERVICES, "frvbase sits below the services", ()),
    # frvtools_testing carries the generated fakes of the framework's dialog classes.
    ("shell/tools", ABOVE_FRVTOOLS, "frvtools sits below the framework kit", ("shell/tools/testing",)),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")


def findings(root):
    for folder, forbidden, why, left_out in RULES:
        base = os.path.join(root, folder)
        for directory, subdirs, files in os.walk(base):
            rel_dir = os.path.relpath(directory, root)
            subdirs[:] = sorted(d for d in subdirs if os.path.join(rel_dir, d) not in left_out)
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match and match.group(1).startswith(forbidden):
                            yield f"{os.path.relpath(path, root)}:{number}: includes {match.group(1)} ({why})"


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = list(findings(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
