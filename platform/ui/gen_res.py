#!/usr/bin/env python3
"""Turns a module's resource table (res/<module>.res.tsv) into C++.

Columns, tab-separated; '#' starts a comment line:
  kind  id  owner  type  flags  en  de  fr  rect  hints
kind   DIALOG, CONTROL, MENU, ITEM, STRING, ACCEL or ICON
id     the resource or control id (an ITEM's command; empty or 0 for a separator or popup)
owner  CONTROL: its dialog; ITEM: its menu; ACCEL: its table
type   CONTROL: the control kind; ITEM: the depth (0 = top level); ACCEL: the key
       (VK_ name, one letter or digit, or a number); ICON: the image file, a PNG in the folder
       "icons" beside the table, embedded into the module (a missing or broken file fails)
flags  comma-separated style words
en de fr  the texts (\\t, \\n, \\r and \\\\ are escapes); an empty translation falls back to English
rect   "x,y,cx,cy" in dialog units, or empty
hints  hints for the drawing host, ';'-separated: a DIALOG's "name=<name>"; a CONTROL's grid
       place "row=N;col=N;span=N" (col 0 and span 1 when left out), "newgroup" (a visual group
       starts here), "popup=<row>|<row>...;selected=N" (a popup list drawn open) and "lines=N"
       (a label keeps room for N lines of the texts its page sets, 1 to 20)

Usage: gen_res.py <module> <table.tsv> <out.cpp> <out.h> [<out.d>]
(<out.d>: a make-style dependency file naming the table and the image files read)
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import tablereader  # noqa: E402

KINDS = {
    "STATIC": "Static", "EDIT": "Edit", "CHECK": "Check", "RADIO": "Radio", "BUTTON": "Button",
    "DROPLIST": "DropList", "COMBOBOX": "ComboBox", "IPADDRESS": "IpAddress", "DATETIME": "DateTime",
    "PROGRESS": "Progress", "LISTVIEW": "ListView", "ICON": "Icon", "LINK": "Link", "GROUP": "Group",
    "CUSTOM": "Custom", "GRID": "Grid", "TREE": "Tree", "LISTBOX": "ListBox", "UPDOWN": "UpDown", "TAB": "Tab",
}
CONTROL_FLAGS = {
    "READONLY": 0x1, "PASSWORD": 0x2, "NUMBER": 0x4, "MULTILINE": 0x8, "SORTED": 0x10, "GROUP": 0x20,
    "TRISTATE": 0x40, "DISABLED": 0x80, "HIDDEN": 0x100, "DEFAULT": 0x200, "TIME": 0x400,
    "EXTENDEDSEL": 0x800, "CHECKBOXES": 0x1000,
}
DIALOG_FLAGS = {"HELP": 0x1, "CONTEXTHELP": 0x2, "RESIZE": 0x4}
ITEM_FLAGS = {"POPUP": 1, "SEPARATOR": 2, "GRAYED": 4, "CHECKED": 8, "DEFAULT": 16}
ACCEL_FLAGS = {"SHIFT": 0x04, "CONTROL": 0x08, "ALT": 0x10}
VKEYS = {
    "VK_BACK": 0x08, "VK_TAB": 0x09, "VK_RETURN": 0x0D, "VK_ESCAPE": 0x1B, "VK_SPACE": 0x20,
    "VK_PRIOR": 0x21, "VK_NEXT": 0x22, "VK_END": 0x23, "VK_HOME": 0x24, "VK_LEFT": 0x25, "VK_UP": 0x26,
    "VK_RIGHT": 0x27, "VK_DOWN": 0x28, "VK_INSERT": 0x2D, "VK_DELETE": 0x2E,
    **{"VK_F%d" % n: 0x6F + n for n in range(1, 13)},
}


class TableError(Exception):
    pass


def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(n, "\\" + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def c_string(s):
    out = ['"']
    for b in s.encode("utf-8"):
        ch = chr(b)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= b < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def number(text, what, line):
    try:
        return int(text, 0)
    except ValueError:
        raise TableError("line %d: %s %r is not a number" % (line, what, text))


def flags(text, table, line):
    value = 0
    for word in filter(None, (w.strip() for w in text.split(","))):
        if word not in table:
            raise TableError("line %d: unknown flag %r" % (line, word))
        value |= table[word]
    return value


def rect(text, line):
    if not text:
        return "{0, 0, 0, 0}"
    parts = text.split(",")
    if len(parts) != 4:
        raise TableError("line %d: a rectangle is x,y,cx,cy" % line)
    x, y, cx, cy = (number(p.strip(), "rectangle", line) for p in parts)
    return "{%d, %d, %d, %d}" % (x, y, x + cx, y + cy)


GRID_LIMIT = 99  # highest grid row or column, widest span


def hints(text, kind, line):
    """Checks a hint text; returns the grid words it gives ({} when none)."""
    allowed = {"name"} if kind == "DIALOG" else {"row", "col", "span", "newgroup", "popup", "selected", "lines"}
    seen = {}
    for word in filter(None, (w.strip() for w in text.split(";"))):
        name, eq, value = word.partition("=")
        name = name.strip()
        if name not in allowed:
            raise TableError("line %d: unknown hint %r" % (line, word))
        if name in seen:
            raise TableError("line %d: hint %r given twice" % (line, name))
        if name == "newgroup":
            if eq:
                raise TableError("line %d: hint 'newgroup' takes no value" % line)
            seen[name] = True
            continue
        if not eq or not value.strip():
            raise TableError("line %d: hint %r needs a value" % (line, name))
        value = value.strip()
        if name == "lines":
            if not value.isdigit() or not 1 <= int(value) <= 20:
                raise TableError("line %d: hint %r is no number from 1 to 20" % (line, word))
            seen[name] = int(value)
            continue
        if name in ("row", "col", "span", "selected"):
            low = 1 if name == "span" else 0
            if not value.isdigit() or not low <= int(value) <= (GRID_LIMIT if name != "selected" else 9999):
                raise TableError("line %d: hint %r is no number from %d to %d" % (
                    line, word, low, GRID_LIMIT if name != "selected" else 9999))
            seen[name] = int(value)
        else:
            seen[name] = value
    if ("col" in seen or "span" in seen) and "row" not in seen:
        raise TableError("line %d: hints 'col' and 'span' need a 'row'" % line)
    if "row" in seen and seen.get("col", 0) + seen.get("span", 1) - 1 > GRID_LIMIT:
        raise TableError("line %d: the control reaches past grid column %d" % (line, GRID_LIMIT))
    return seen


def texts(row):
    return "{%s, %s, %s}" % tuple(c_string(unescape(t)) for t in row[5:8])


def key(text, line):
    if text in VKEYS:
        return VKEYS[text]
    if len(text) == 1 and (text.isdigit() or "A" <= text.upper() <= "Z"):
        return ord(text.upper())
    return number(text, "key", line)


def icon_bytes(folder, name, line):
    """The bytes of icon file `name` below `folder`; TableError when it is missing or no PNG."""
    if not name.endswith(".png") or "/" in name or "\\" in name or name.startswith("."):
        raise TableError("line %d: icon file %r is no plain .png name" % (line, name))
    path = os.path.join(folder, name)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise TableError("line %d: icon file %s: %s" % (line, path, e.strerror or e))
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR" or len(data) < 33:
        raise TableError("line %d: icon file %s is no PNG picture" % (line, path))
    width, height = struct.unpack(">II", data[16:24])
    if not 0 < width <= 1024 or not 0 < height <= 1024:
        raise TableError("line %d: icon file %s is %d x %d pixels" % (line, path, width, height))
    return path, data


def c_bytes(data):
    return ",".join(str(b) for b in data)


def parse(path):
    # The texts (columns 6 to 8) keep their spaces; the other cells lose them.
    return [(row.line, [c.strip() if i < 5 or i > 7 else c for i, c in enumerate(row)])
            for row in tablereader.rows(path, max_columns=10, pad=10)]


def generate(module, rows, icon_folder):
    """The .cpp and .h texts and the image files read."""
    dialogs, controls, menus, items, strings, accels, icons = [], [], set(), [], {}, [], {}
    pictures, read = [], []
    seen_dialogs, seen_controls = set(), set()
    grid_cells = {}  # (dialog, row, col) -> the control placed there
    menu_depth = {}
    for line, r in rows:
        kind = r[0]
        if kind == "DIALOG":
            did = number(r[1], "dialog id", line)
            if did in seen_dialogs:
                raise TableError("line %d: dialog %d twice" % (line, did))
            seen_dialogs.add(did)
            hints(r[9], kind, line)
            dialogs.append("{%d, %d, %s, %s, %s}" % (did, flags(r[4], DIALOG_FLAGS, line), texts(r),
                                                      rect(r[8], line), c_string(r[9])))
        elif kind == "CONTROL":
            cid, owner = number(r[1], "control id", line), number(r[2], "dialog", line)
            if (owner, cid) in seen_controls:
                raise TableError("line %d: control %d twice in dialog %d" % (line, cid, owner))
            if r[3] not in KINDS:
                raise TableError("line %d: unknown control kind %r" % (line, r[3]))
            seen_controls.add((owner, cid))
            grid = hints(r[9], kind, line)
            if "row" in grid:
                col = grid.get("col", 0)
                for c in range(col, col + grid.get("span", 1)):
                    other = grid_cells.setdefault((owner, grid["row"], c), cid)
                    if other != cid:
                        raise TableError("line %d: control %d takes row %d, column %d of dialog %d from control %d" % (
                            line, cid, grid["row"], c, owner, other))
            controls.append((owner, "{%d, %d, platform::ui::Kind::%s, %d, %s, %s, %s}" % (
                owner, cid, KINDS[r[3]], flags(r[4], CONTROL_FLAGS, line), texts(r), rect(r[8], line),
                c_string(r[9]))))
        elif kind == "MENU":
            mid = number(r[1], "menu id", line)
            if mid in menus:
                raise TableError("line %d: menu %d twice" % (line, mid))
            menus.add(mid)
            menu_depth[mid] = (-1, True)
        elif kind == "ITEM":
            owner = number(r[2], "menu", line)
            if owner not in menus:
                raise TableError("line %d: item of undeclared menu %d" % (line, owner))
            depth = number(r[3] or "0", "depth", line)
            fl = flags(r[4], ITEM_FLAGS, line)
            last_depth, last_popup = menu_depth[owner]
            if depth < 0 or depth > last_depth + 1 or (depth == last_depth + 1 and not last_popup and last_depth >= 0):
                raise TableError("line %d: item nested without a popup above it" % line)
            menu_depth[owner] = (depth, bool(fl & ITEM_FLAGS["POPUP"]))
            iid = number(r[1] or "0", "command", line)
            items.append((owner, "{%d, %d, %du, %du, %s}" % (owner, depth, iid, fl, texts(r))))
        elif kind == "STRING":
            sid = number(r[1], "string id", line)
            if sid in strings:
                raise TableError("line %d: string %d twice" % (line, sid))
            strings[sid] = "{%d, %s}" % (sid, texts(r))
        elif kind == "ACCEL":
            cmd, owner = number(r[1], "command", line), number(r[2], "table", line)
            accels.append("{%d, %du, %du, %du}" % (owner, 0x01 | flags(r[4], ACCEL_FLAGS, line), key(r[3], line), cmd))
        elif kind == "ICON":
            iid = number(r[1], "icon id", line)
            if iid in icons or not r[3]:
                raise TableError("line %d: icon %d twice or without a file" % (line, iid))
            path, data = icon_bytes(icon_folder, r[3], line)
            read.append(path)
            pictures.append("const unsigned char icon_%d[] = {%s};" % (iid, c_bytes(data)))
            icons[iid] = "{%d, %s, icon_%d, sizeof icon_%d}" % (iid, c_string(r[3]), iid, iid)
        else:
            raise TableError("line %d: unknown row kind %r" % (line, kind))
    for mid in menus:
        if menu_depth[mid][0] < 0:
            raise TableError("menu %d has no items" % mid)

    # Owners' rows stay together (stable), so a module can hand out one slice per owner.
    controls = [c for _, c in sorted(controls, key=lambda t: t[0])]
    items = [i for _, i in sorted(items, key=lambda t: t[0])]

    def array(ctype, name, values):
        if not values:
            return "const std::span<const platform::ui::%s> %s;\n" % (ctype, name)
        body = ",\n  ".join(values)
        return "const platform::ui::%s %s_rows[] = {\n  %s,\n};\nconst std::span<const platform::ui::%s> %s{%s_rows};\n" % (
            ctype, name, body, ctype, name, name)

    out = ["// Generated by gen_res.py from the module's resource table. Do not edit.",
           '#include "%s_res.h"' % module, "", "namespace {", ""]
    out += pictures + [""] if pictures else []
    out.append(array("DialogRes", "dialogs", dialogs))
    out.append(array("ControlRes", "controls", controls))
    out.append(array("MenuItemRes", "menu_items", items))
    out.append(array("StringRes", "strings", [strings[k] for k in sorted(strings)]))
    out.append(array("AccelRes", "accels", accels))
    out.append(array("IconRes", "icons", [icons[k] for k in sorted(icons)]))
    out += ["}  // namespace", "",
            "const platform::ui::ModuleResources& %s_resources() {" % module,
            "  static const platform::ui::ModuleResources table{%s, dialogs, controls, menu_items, strings, accels, icons};" % c_string(module),
            "  return table;", "}", ""]
    header = ["// Generated by gen_res.py from the module's resource table. Do not edit.", "#pragma once", "",
              '#include "ui/resources.h"', "",
              "// The resource table of module %s." % module,
              "const platform::ui::ModuleResources& %s_resources();" % module, ""]
    return "\n".join(out), "\n".join(header), read


def main(argv):
    if len(argv) not in (5, 6):
        sys.stderr.write(__doc__)
        return 2
    module, table, out_cpp, out_h = argv[1:5]
    if not module.isidentifier():
        sys.stderr.write("%s: module name %r is no identifier\n" % (table, module))
        return 1
    try:
        cpp, header, read = generate(module, parse(table), os.path.join(os.path.dirname(os.path.abspath(table)), "icons"))
    except TableError as e:
        sys.stderr.write("%s: %s\n" % (table, e))
        return 1
    except tablereader.TableError as e:
        sys.stderr.write("%s\n" % e)
        return 1
    outputs = [(out_cpp, cpp), (out_h, header)]
    if len(argv) == 6:
        def esc(p):
            return p.replace("\\", "\\\\").replace(" ", "\\ ").replace("#", "\\#").replace("$", "$$")
        outputs.append((argv[5], "%s: %s\n" % (esc(out_cpp), " ".join(esc(p) for p in [os.path.abspath(table)] + read))))
    for path, text in outputs:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
