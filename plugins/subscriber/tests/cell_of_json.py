#!/usr/bin/env python3
"""Checks that a grid cell in a uishot JSON picture is read-only and disabled.

Usage: cell_of_json.py <picture.json> <grid control id> <row> <col>
"""
import json
import sys


def main():
    path, control, row, col = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    with open(path, encoding="utf-8") as f:
        picture = json.load(f)
    grids = [c for c in picture["controls"] if c["id"] == control and c["kind"] == "grid"]
    if not grids:
        print("no grid %d in %s" % (control, path))
        return 1
    cells = [c for c in grids[0].get("cells", []) if c["row"] == row and c["col"] == col]
    if not cells:
        print("no cell (%d, %d) in grid %d" % (row, col, control))
        return 1
    cell = cells[0]
    if not cell["read_only"] or cell["enabled"]:
        print("cell (%d, %d) can be changed: %s" % (row, col, cell))
        return 1
    print("cell (%d, %d) is read-only" % (row, col))
    return 0


if __name__ == "__main__":
    sys.exit(main())
