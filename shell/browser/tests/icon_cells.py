#!/usr/bin/env python3
"""icon_cells.py <picture.png> <row text>...: each named tree row of zltbrowser's picture names
its icon in the description beside it (<picture>.png.json) and draws it: the left part of the
row holds coloured pixels that differ from the row's background. Rows that are not selected
(a text's edges on the selection's colour are coloured too)."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform", "ui"))
import draw_icons  # noqa: E402


def coloured(picture, rect, width=22):
    w, _, px = picture
    x0, y0, rw, rh = rect

    def at(x, y):
        i = (y * w + x) * 4
        return px[i], px[i + 1], px[i + 2]
    back = at(x0 + rw - 2, y0 + rh // 2)
    count = 0
    for y in range(y0, y0 + rh):
        for x in range(x0, x0 + width):
            c = at(x, y)
            if max(c) - min(c) > 50 and sum(abs(c[k] - back[k]) for k in range(3)) > 60:
                count += 1
    return count


def main(argv):
    png, texts = argv[1], argv[2:]
    with open(png, "rb") as f:
        picture = draw_icons.png_pixels(f.read())
    with open(png + ".json", encoding="utf-8") as f:
        tree = json.load(f)["tree"]
    faults = 0
    for text in texts:
        row = next((r for r in tree if r["text"] == text), None)
        if not row or not row.get("icon") or "rect" not in row:
            print("%s: tree row %r names no icon: %r" % (png, text, row))
            faults += 1
        elif coloured(picture, row["rect"]) < 20:
            print("%s: tree row %r draws no icon (%s)" % (png, text, row["icon"]))
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
