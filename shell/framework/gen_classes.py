#!/usr/bin/env python3
"""The class table of a plug-in module (classes.tsv) in, its registration code out.

One row per class the module serves, tab-separated, "-" for an empty cell:
  symbol  clsid  create  name  description  icon  open_icon  version  last_version  max_version
  offline  online  attributes  list
symbol     C++ name; a braced clsid becomes the constant CLSID_<symbol>
clsid      {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, or =<C++ constant> for an id declared elsewhere
           (a dialog class of the dialog-class table)
create     the factory, a C++ expression
name       the class name: a string id of the module's resource table, or "text" in quotes
description, icon, open_icon   string id of "Description"; DefaultIcon and OpenFolderIcon indexes
version, last_version, max_version, offline, online   RequiredTelvoVersion, LastRequiredTelvoVersion,
           RequiredTelvoVersionMax, Offline, Online
attributes the ShellFolder Attributes value (hexadecimal with 0x)
list       the list key below the installation root (RootFolders, RootFolders\\NetFolders, ...)

  gen_classes.py <classes.tsv> <res.tsv> <namespace> <header out> <rows out>
writes the header of the class-id constants and the rows of the module's ModuleClass table
(included inside the table's braces).
  gen_classes.py --registered <classes.tsv> <res.tsv>
prints, for every class with a list key, "clsid<TAB>name<TAB>attributes (decimal or empty)<TAB>list
below RootFolders" for the registration test.
Refuses an unknown column count, a bad id, a string id missing from the resource table, or a
class id given twice.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import tablereader  # noqa: E402

COLUMNS = ["symbol", "clsid", "create", "name", "description", "icon", "open_icon", "version",
           "last_version", "max_version", "offline", "online", "attributes", "list"]
GUID = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")


def fail(path, line, message):
    sys.exit(f"{path}:{line}: {message}")


def english_strings(res_path):
    texts = {}
    for cells in tablereader.rows(res_path):
        if cells[0] == "STRING" and len(cells) > 5:
            texts[int(cells[1])] = cells[5]
    return texts


def read_table(path, res_path):
    strings = english_strings(res_path)
    rows, seen = [], set()
    for cells in tablereader.rows(path, columns=len(COLUMNS)):
        number = cells.line
        row = {k: cells.value(i) for i, k in enumerate(COLUMNS)}
        if not row["symbol"] or not re.match(r"^[A-Za-z_]\w*$", row["symbol"]):
            fail(path, number, "bad symbol")
        clsid = row["clsid"] or ""
        if not (GUID.match(clsid) or re.match(r"^=[A-Za-z_][\w:]*$", clsid)):
            fail(path, number, f"bad class id {clsid!r}")
        if clsid in seen:
            fail(path, number, f"class id {clsid} twice")
        seen.add(clsid)
        if not row["create"]:
            fail(path, number, "no factory")
        name = row["name"]
        if name and name.startswith('"'):
            if len(name) < 3 or not name.endswith('"') or '"' in name[1:-1] or "\\" in name:
                fail(path, number, "bad fixed name")
            row["name_text"] = name[1:-1]
        elif name:
            if not name.isdigit() or int(name) not in strings:
                fail(path, number, f"string {name} is not in {res_path}")
            row["name_text"] = strings[int(name)]
        else:
            row["name_text"] = None
        if row["description"] and (not row["description"].isdigit() or int(row["description"]) not in strings):
            fail(path, number, f"string {row['description']} is not in {res_path}")
        for key in ("icon", "open_icon", "version", "last_version", "max_version", "offline", "online"):
            if row[key] is not None and not row[key].isdigit():
                fail(path, number, f"{key} is no number")
        if row["attributes"] is not None and not re.match(r"^0x[0-9A-Fa-f]{1,8}$", row["attributes"]):
            fail(path, number, "attributes are no hexadecimal word")
        if row["list"] is not None and not re.match(r"^RootFolders(\\\w+)*$", row["list"]):
            fail(path, number, "the list key is not below RootFolders")
        rows.append(row)
    if not rows:
        sys.exit(f"{path}: no class")
    return rows


def clsid_expr(row):
    clsid = row["clsid"]
    return clsid[1:] if clsid.startswith("=") else f"CLSID_{row['symbol']}"


def write_outputs(rows, table, namespace, header, inc):
    table = "/".join(table.replace("\\", "/").split("/")[-2:])
    h = [f"// Generated from {table} by gen_classes.py: the class ids of the module.", "#pragma once", "",
         '#include "platform/com/types.h"', "", f"namespace {namespace} {{", ""]
    for row in rows:
        if not row["clsid"].startswith("="):
            h.append(f"inline constexpr platform::com::CLSID CLSID_{row['symbol']} =")
            h.append(f'    platform::com::make_guid("{row["clsid"][1:-1]}");')
    h += ["", f"}}  // namespace {namespace}", ""]
    lines = [f"// Generated from {table} by gen_classes.py: the rows of the module's class table."]
    for row in rows:
        fields = [f".clsid = {namespace}::{clsid_expr(row)}" if not row["clsid"].startswith("=")
                  else f".clsid = {clsid_expr(row)}", f".create = {row['create']}"]
        name = row["name"]
        if name and name.startswith('"'):
            fields.append(f".fixed_name = {name}")
        elif name:
            fields.append(f".name = {name}")
        if row["description"]:
            fields.append(f".description = {row['description']}")
        for key, field in (("icon", "default_icon"), ("open_icon", "open_icon")):
            if row[key] is not None:
                fields.append(f".{field} = {row[key]}")
        for key, field in (("version", "required_version"), ("last_version", "last_required_version"),
                           ("max_version", "required_version_max"), ("offline", "offline"), ("online", "online")):
            if row[key] is not None:
                fields.append(f".{field} = {row[key]}u")
        if row["attributes"] is not None:
            fields.append(f".attributes = {row['attributes']}u")
        if row["list"] is not None:
            fields.append('.list_key = "' + row["list"].replace("\\", "\\\\") + '"')
        lines.append("{" + ", ".join(fields) + "},")
    for path, text in ((header, "\n".join(h)), (inc, "\n".join(lines) + "\n")):
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main(argv):
    if len(argv) == 4 and argv[1] == "--registered":
        for row in read_table(argv[2], argv[3]):
            if row["list"] is None:
                continue
            clsid = row["clsid"]
            attributes = str(int(row["attributes"], 16)) if row["attributes"] else ""
            below = row["list"][len("RootFolders"):].lstrip("\\")
            print("\t".join([clsid, row["name_text"] or "", attributes, below]))
        return
    if len(argv) != 6:
        sys.exit(__doc__)
    table, res, namespace, header, inc = argv[1:]
    write_outputs(read_table(table, res), table, namespace, header, inc)


if __name__ == "__main__":
    tablereader.main(lambda: main(sys.argv))
