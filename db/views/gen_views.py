#!/usr/bin/env python3
"""Generates the record views of recaccess from the view tables (tables/*.views).

Usage:
  gen_views.py --out DIR TABLE...          write DIR/dbv/views.h and DIR/views_<family>.cpp
  gen_views.py --list-outputs DIR TABLE... print the files the first form writes
  gen_views.py --names TABLE...            print every schema constant the rows name

The table format is described in tables/README.md. Errors name the file and line and stop the
build; nothing is written unless every table is valid.
"""

import argparse
import os
import re
import sys

KINDS = {
    # kind: (template function, default argument shape)
    "create": ("view_create", "image"),
    "read": ("view_read", "key_out"),
    "read_fields": ("view_read_fields", "key_out"),
    "update": ("view_update", "key_in"),
    "update_fields": ("view_update_fields", "key_in"),
    "delete": ("view_delete", "key"),
    "delete_members": ("view_delete_members", "key"),
    "download": ("view_download", "dld"),
    "read_members": ("view_read_members", "key_list"),
    "update_members": ("view_update_members", "key_in"),
    "connect": ("view_connect", "key_key"),
    "disconnect": ("view_disconnect", "key"),
    "read_with_owner": ("view_read_with_owner", "key_out"),
    "read_member_field": ("view_read_member_field", "key_out"),
    "hand": (None, None),
}

# Argument shape: (C parameters before the client block, names passed on).
SHAPES = {
    "image": ("const void* image", "image"),
    "key": ("const void* key", "key"),
    "key_out": ("const void* key, void* out", "key, out"),
    "key_in": ("const void* key, const void* values", "key, values"),
    "key_list": ("const void* key, void* list", "key, list"),
    "key_key": ("const void* key1, const void* key2", "key1, key2"),
    "dld": ("const void* start_key, void* list, int32_t count, int32_t mode", "start_key, list, count, mode"),
    "u32_u32": ("uint32_t value1, uint32_t value2", "value1, value2"),
    "key_value_list": ("const void* key, const void* value, void* list", "key, value, list"),
    "key_list_flag": ("const void* key, void* list, int32_t flag", "key, list, flag"),
    "range": ("const void* lower, const void* upper, void* list, int32_t flag", "lower, upper, list, flag"),
    "image_key": ("void* image, const void* key", "image, key"),
    "key_image": ("const void* key, void* image", "key, image"),
    "image_key_key": ("const void* image, const void* key1, const void* key2", "image, key1, key2"),
    "gen_get": ("uint32_t key_field, const void* key, uint32_t field, void* out", "key_field, key, field, out"),
    "gen_set": ("uint32_t key_field, const void* key, uint32_t field, const void* value",
                "key_field, key, field, value"),
}

# Attributes each kind needs besides no, flag, kind and rec.
REQUIRED = {
    "create": [],
    "read": ["key"],
    "read_fields": ["key", "fields"],
    "update": ["key"],
    "update_fields": ["key", "fields"],
    "delete": ["key"],
    "delete_members": ["key", "sets"],
    "download": ["key"],
    "read_members": ["key", "set", "fields", "elem"],
    "update_members": ["key", "set", "fields"],
    "connect": ["key", "connect"],
    "disconnect": ["key", "set"],
    "read_with_owner": ["key", "set", "owner"],
    "read_member_field": ["key", "set", "fields"],
    "hand": ["hand", "args"],
}

ATTRIBUTES = {"no", "flag", "kind", "rec", "key", "fields", "elem", "set", "sets", "connect", "record_arg",
              "owner", "args", "hand", "shares"}

# One exported view keeps a single underscore behind its family number.
VIEW_NAME = re.compile(r"^dbv(\d{3})__?\d{2}_[a-z0-9_]+$")
RECORD_NAME = re.compile(r"^DBX__R(\d{5})_[A-Z0-9_]+$")
SET_NAME = re.compile(r"^DBX__S\d{5}_[A-Z0-9_]+$")
WORD = re.compile(r"^(?:(\d{5})\.)?([a-z][a-z0-9_]*)$")


class TableError(Exception):
    pass


class Record:
    def __init__(self, name, image, compound, where):
        self.name = name
        self.number = RECORD_NAME.match(name).group(1)
        self.image = image
        self.compound = compound
        self.where = where


class View:
    def __init__(self, name, attrs, where):
        self.name = name
        self.attrs = attrs
        self.where = where
        self.family = int(VIEW_NAME.match(name).group(1))


def logical_lines(path):
    """Yields (line number, text) with comments removed and continuation lines joined."""
    with open(path, encoding="utf-8") as f:
        raw = f.read().split("\n")
    buf, start = "", None
    for number, line in enumerate(raw, 1):
        line = line.split("#", 1)[0].rstrip()
        if start is None:
            start = number
        if line.endswith("\\"):
            buf += line[:-1]
            continue
        buf += line
        if buf.strip():
            yield start, buf.strip()
        buf, start = "", None
    if buf.strip():
        yield start, buf.strip()


def parse_attrs(tokens, where):
    attrs = {}
    for token in tokens:
        if "=" not in token:
            raise TableError(f"{where}: expected name=value, got '{token}'")
        key, value = token.split("=", 1)
        # Continued lists may carry the spaces of their indentation.
        if key not in ATTRIBUTES:
            raise TableError(f"{where}: unknown attribute '{key}'")
        if key in attrs:
            raise TableError(f"{where}: attribute '{key}' given twice")
        attrs[key] = value
    return attrs


def parse_tables(paths):
    records, views = {}, []
    for path in paths:
        for number, text in logical_lines(path):
            where = f"{os.path.basename(path)}:{number}"
            # Lists broken over lines keep their commas; rejoin "a, b" items.
            text = re.sub(r",\s+", ",", text)
            tokens = text.split()
            if tokens[0] == "record":
                if len(tokens) < 3 or not RECORD_NAME.match(tokens[1]):
                    raise TableError(f"{where}: record line needs a DBX__R name and image=")
                fields = dict(t.split("=", 1) for t in tokens[2:] if "=" in t)
                if set(fields) - {"image", "compound"} or "image" not in fields:
                    raise TableError(f"{where}: record takes image= and compound= only")
                image = 0 if fields["image"] == "-" else to_int(fields["image"], where)
                compound = [w for w in fields.get("compound", "").split(",") if w]
                record = Record(tokens[1], image, compound, where)
                old = records.get(record.number)
                if old and (old.name != record.name or old.image != image):
                    raise TableError(f"{where}: record {record.name} differs from {old.where}")
                if old:
                    # Tables may name different compound keys of one record; the words add up.
                    old.compound += [w for w in compound if w not in old.compound]
                records.setdefault(record.number, record)
            elif tokens[0] == "view":
                if len(tokens) < 2 or not VIEW_NAME.match(tokens[1]):
                    raise TableError(f"{where}: view name must look like dbv012__01_get_baugruppe")
                views.append(View(tokens[1], parse_attrs(tokens[2:], where), where))
            else:
                raise TableError(f"{where}: line must start with 'record' or 'view'")
    return records, views


def to_int(text, where):
    try:
        value = int(text)
    except ValueError:
        raise TableError(f"{where}: '{text}' is not a number") from None
    if value < 0 or value > 65535:
        raise TableError(f"{where}: {value} is out of range")
    return value


def field_constant(ref, record, records, where):
    """The schema constant name of a field word of `record` (or FFFNN.word of another record)."""
    m = WORD.match(ref)
    if not m:
        raise TableError(f"{where}: bad field '{ref}'")
    owner = record
    if m.group(1):
        owner = records.get(m.group(1))
        if not owner:
            raise TableError(f"{where}: field '{ref}' names record {m.group(1)}, which no record line declares")
    word = m.group(2)
    prefix = "DBX__C" if word in owner.compound else "DBX__A"
    return f"{prefix}{owner.number}_{word.upper()}"


def parse_width(text, where):
    """'<field>:<width>' -> (field, width)."""
    if ":" not in text:
        raise TableError(f"{where}: expected <field>:<width>, got '{text}'")
    field, width = text.rsplit(":", 1)
    w = to_int(width, where)
    if w == 0:
        raise TableError(f"{where}: width of '{field}' is 0")
    return field, w


def resolve(view, records):
    """Checks a view row and returns the values the C++ emitter needs."""
    a, where = view.attrs, view.where
    for need in ("no", "flag", "kind", "rec"):
        if need not in a:
            raise TableError(f"{where}: {view.name} lacks {need}=")
    kind = a["kind"]
    if kind not in KINDS:
        raise TableError(f"{where}: unknown kind '{kind}'")
    for need in REQUIRED[kind]:
        if need not in a:
            raise TableError(f"{where}: kind {kind} needs {need}=")
    m = RECORD_NAME.match(a["rec"])
    record = records.get(m.group(1)) if m else None
    if not record or record.name != a["rec"]:
        raise TableError(f"{where}: record {a['rec']} is not declared by a record line")
    if a["flag"] not in ("0", "1"):
        raise TableError(f"{where}: flag must be 0 or 1")
    if kind in ("create", "read", "update", "read_with_owner") and record.image == 0:
        raise TableError(f"{where}: kind {kind} needs the image size of {record.name}")

    r = {"kind": kind, "no": to_int(a["no"], where), "flag": int(a["flag"]), "record": record.name,
         "image": record.image, "key_field": "0", "key_width": 0, "fields": [], "elem": 0, "set": "0",
         "sets": [], "connect": None, "owner": 0, "record_arg": 1}
    if "key" in a:
        field, width = parse_width(a["key"], where)
        r["key_field"], r["key_width"] = field_constant(field, record, records, where), width
    for item in filter(None, a.get("fields", "").split(",")):
        if "@" not in item:
            raise TableError(f"{where}: field '{item}' needs @<offset>")
        fspec, offset = item.rsplit("@", 1)
        field, width = parse_width(fspec, where)
        r["fields"].append((field_constant(field, record, records, where), width, to_int(offset, where)))
    if "elem" in a:
        r["elem"] = to_int(a["elem"], where)
        for _, width, offset in r["fields"]:
            if offset + width > r["elem"]:
                raise TableError(f"{where}: a field at {offset} ({width} bytes) does not fit the {r['elem']}-byte element")
    if "set" in a:
        r["set"] = check_set(a["set"], where)
    r["sets"] = [check_set(s, where) for s in filter(None, a.get("sets", "").split(","))]
    if len(r["sets"]) > 255:
        raise TableError(f"{where}: more than 255 sets")
    if "connect" in a:
        parts = a["connect"].split(":")
        if len(parts) != 3:
            raise TableError(f"{where}: connect=<set>:<owner key field>:<width>[@<image offset>]")
        width, _, offset = parts[2].partition("@")
        w = to_int(width, where)
        off = to_int(offset, where) if offset else 0
        if kind == "create":
            if not offset:
                raise TableError(f"{where}: a create's connect needs @<image offset>")
            if off + w > record.image:
                raise TableError(f"{where}: the owner key at {off} lies outside the {record.image}-byte image")
        r["connect"] = (check_set(parts[0], where), field_constant(parts[1], record, records, where), w, off)
    if "owner" in a:
        r["owner"] = to_int(a["owner"], where)
    if "record_arg" in a:
        if a["record_arg"] not in ("1", "2"):
            raise TableError(f"{where}: record_arg must be 1 or 2")
        r["record_arg"] = int(a["record_arg"])
    if kind == "update_members" and len(r["fields"]) != 1:
        raise TableError(f"{where}: update_members writes exactly one field")
    if kind == "read_member_field" and len(r["fields"]) != 1:
        raise TableError(f"{where}: read_member_field reads exactly one field")
    if kind == "download" and r["fields"] and not r["elem"]:
        raise TableError(f"{where}: a download of fields needs elem=")
    shape = a.get("args", KINDS[kind][1])
    if shape not in SHAPES:
        raise TableError(f"{where}: unknown argument shape '{shape}'")
    r["shape"] = shape
    if kind == "hand":
        if not re.match(r"^[a-z_][a-z0-9_]*$", a["hand"]):
            raise TableError(f"{where}: hand= must name a function")
        r["hand"] = a["hand"]
    return r


def check_set(name, where):
    if not SET_NAME.match(name):
        raise TableError(f"{where}: '{name}' is not a DBX__S set name")
    return name


def check_views(views, records):
    resolved, seen, numbers = [], {}, {}
    for view in views:
        if view.name in seen:
            raise TableError(f"{view.where}: {view.name} is already defined at {seen[view.name]}")
        seen[view.name] = view.where
        r = resolve(view, records)
        slot = (view.family, r["no"])
        shares = view.attrs.get("shares")
        if shares is not None:
            # A view that sends the same operation number as another one says so by name.
            if numbers.get(slot) != shares:
                raise TableError(f"{view.where}: {view.name} shares operation {r['no']} with {shares}, "
                                 f"which does not have it in family {view.family:03d}")
        elif slot in numbers:
            raise TableError(f"{view.where}: operation {r['no']} of family {view.family:03d} is taken by {numbers[slot]}")
        else:
            numbers[slot] = view.name
        resolved.append((view, r))
    return resolved


def c_list(items):
    return ", ".join(items)


def emit_row(view, r):
    """C++ definitions of the row's constant arrays and ViewRow."""
    n = view.name
    lines = []
    fields = "nullptr"
    if r["fields"]:
        lines.append(f"constexpr dbv::RowField {n}_fields[] = {{" +
                     c_list(f"{{{f}, {w}, {o}}}" for f, w, o in r["fields"]) + "};")
        fields = f"{n}_fields"
    sets = "nullptr"
    if r["sets"]:
        lines.append(f"constexpr uint32_t {n}_sets[] = {{{c_list(r['sets'])}}};")
        sets = f"{n}_sets"
    connect = "nullptr"
    if r["connect"]:
        s, f, w, o = r["connect"]
        lines.append(f"constexpr dbv::RowConnect {n}_connect = {{{s}, {f}, {w}, {o}}};")
        connect = f"&{n}_connect"
    lines.append(
        f"constexpr dbv::ViewRow {n}_row = {{{view.family}, {r['no']}, {r['flag']}, {r['record']}, {r['image']}, "
        f"{r['key_field']}, {r['key_width']}, {fields}, {len(r['fields'])}, {r['elem']}, {r['set']}, {sets}, "
        f"{len(r['sets'])}, {connect}, {r['owner']}, {r['record_arg']}}};")
    return lines


def schema_checks(rows):
    """static_asserts that tie each row's sizes to the schema header's _SIZE and _LENGTH values."""
    seen = set()
    for view, r in rows:
        pairs = []
        if r["image"]:
            pairs.append((f"{r['record']}_SIZE", r["image"]))
        if r["key_width"]:
            pairs.append((f"{r['key_field']}_LENGTH", r["key_width"]))
        pairs += [(f"{f}_LENGTH", w) for f, w, _ in r["fields"]]
        if r["connect"]:
            pairs.append((f"{r['connect'][1]}_LENGTH", r["connect"][2]))
        for name, value in pairs:
            if (name, value) in seen:
                continue
            seen.add((name, value))
            yield f'static_assert({name} == {value}, "{view.name}: {name} is not {value}");'


def describe(view, r):
    what = {"create": "creates", "read": "reads", "read_fields": "reads fields of", "update": "writes",
            "update_fields": "writes fields of", "delete": "deletes", "delete_members": "deletes members of",
            "download": "lists", "read_members": "lists members of", "update_members": "writes members of",
            "connect": "connects", "disconnect": "disconnects", "read_with_owner": "reads with owner",
            "read_member_field": "reads a member field of", "hand": "hand-written view on"}[r["kind"]]
    text = f"{what} {r['record']}"
    if r["key_width"]:
        text += f" by {r['key_field']} ({r['key_width']} bytes)"
    return text


def prototype(view, r):
    params, _ = SHAPES[r["shape"]]
    return f"uint32_t {view.name}({params}, dbv_client_t* client)"


def emit_header(resolved):
    out = ["/* Generated by gen_views.py from the view tables; do not edit.",
           " *",
           " * The record views of recaccess. Each returns its result word (0 done, 1 not found, 2 not",
           " * connected, 3 connect failed, 4 duplicate key, 5 delete refused, 11 no answer, 13 error) and",
           " * writes the caller's output only when it is 0; the client block is always the last argument. */",
           "#ifndef DBV_VIEWS_H", "#define DBV_VIEWS_H", "", "#include <stdint.h>", "", '#include "dbv/wire.h"', "",
           "#ifdef __cplusplus", 'extern "C" {', "#endif", ""]
    for view, r in resolved:
        out.append(f"/* {describe(view, r)}. */")
        out.append(prototype(view, r) + ";")
    out += ["", "#ifdef __cplusplus", "}", "#endif", "", "#endif /* DBV_VIEWS_H */", ""]
    return "\n".join(out)


def emit_family(family, rows):
    out = [f"// Generated by gen_views.py from the view tables; do not edit. Family {family:03d}.",
           '#include "dbv/views.h"', '#include "dbx_schema.h"', '#include "pattern.h"', ""]
    hands = sorted({(r["hand"], r["shape"]) for _, r in rows if r["kind"] == "hand"})
    if hands:
        out.append("// Hand-written views of this family (hand/family_NNN.cpp), called with their row.")
        out.append("namespace dbv::hand {")
        for name, shape in hands:
            out.append(f"uint32_t {name}(const ViewRow& s, {SHAPES[shape][0]}, dbv_client_t* client);")
        out += ["}  // namespace dbv::hand", ""]
    out += ["namespace {", ""]
    for view, r in rows:
        out += emit_row(view, r)
    out += ["", "// The rows agree with the schema: image sizes and the widths of keys and fields."]
    for check in schema_checks(rows):
        out.append(check)
    out += ["", "}  // namespace", ""]
    for view, r in rows:
        _, names = SHAPES[r["shape"]]
        if r["kind"] == "hand":
            call = f"dbv::hand::{r['hand']}"
        else:
            call = f"dbv::{KINDS[r['kind']][0]}"
        out.append(f'extern "C" {prototype(view, r)} {{')
        out.append(f"  return {call}({view.name}_row, {names}, client);")
        out.append("}")
        out.append("")
    return "\n".join(out)


def outputs(out_dir, resolved):
    families = sorted({view.family for view, _ in resolved})
    files = [os.path.join(out_dir, "dbv", "views.h")]
    files += [os.path.join(out_dir, f"views_{f:03d}.cpp") for f in families]
    return files


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out")
    group.add_argument("--list-outputs")
    group.add_argument("--names", action="store_true")
    parser.add_argument("tables", nargs="+")
    args = parser.parse_args()
    try:
        records, views = parse_tables(args.tables)
        resolved = check_views(views, records)
    except (TableError, OSError) as e:
        print(f"gen_views: {e}", file=sys.stderr)
        return 1
    if args.names:
        names = set()
        for _, r in resolved:
            names.add(r["record"])
            names.update(x for x in (r["key_field"], r["set"]) if x != "0")
            names.update(f for f, _, _ in r["fields"])
            names.update(r["sets"])
            if r["connect"]:
                names.update(r["connect"][:2])
        print("\n".join(sorted(names)))
        return 0
    if args.list_outputs:
        print(";".join(outputs(args.list_outputs, resolved)))
        return 0
    write_if_changed(os.path.join(args.out, "dbv", "views.h"), emit_header(resolved))
    by_family = {}
    for view, r in resolved:
        by_family.setdefault(view.family, []).append((view, r))
    for family, rows in by_family.items():
        write_if_changed(os.path.join(args.out, f"views_{family:03d}.cpp"), emit_family(family, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
