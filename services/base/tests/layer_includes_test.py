#!/usr/bin/env python3
"""The layers point down: a folder includes no header of a floor above or beside its own.

The floors are the rows of layers.tsv. Scans the #include lines of the sources below every folder
of the table and fails with file:line for every include of a header whose prefix belongs to a floor
the file's floor does not stand on (a test's also those its floor's tests use).
Usage: layer_includes_test.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")


def findings(root, floors=None):
    floors = floors or layers.Floors()
    for folder in sorted(floors.folders):
        base = os.path.join(root, folder)
        for directory, subdirs, files in os.walk(base):
            rel_dir = os.path.relpath(directory, root)
            # A folder of a floor of its own is walked as that floor's.
            subdirs[:] = sorted(d for d in subdirs if os.path.join(rel_dir, d).replace(os.sep, "/") not in floors.folders)
            floor = floors.floor_of_path(rel_dir)
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        other = floors.floor_of_header(match.group(1))
                        if other and not floors.may_use(floor, other, layers.is_test_path(os.path.relpath(path, root))):
                            yield (f"{os.path.relpath(path, root)}:{number}: includes {match.group(1)} "
                                   f"(floor {other}, which {floor} does not stand on)")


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
