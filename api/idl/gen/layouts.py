#!/usr/bin/env python3
"""Writes the layout test of the records added after version 10.

telvo.layouts gives, per record, the byte size and the offsets of named fields as the callers
exchange them; the test compares them with the declarations rpcgen makes from telvo.x. Every
record and field named must be declared in telvo.x (checked here, so that a renamed field
fails the build rather than silently dropping its check).

usage: layouts.py <telvo.layouts> <telvo.x> <out cpp>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402


def read(path):
    rows = []
    for n, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        cells = [c.strip() for c in line.split('|')]
        if len(cells) != 3 or not cells[1].isdigit():
            raise idl.IdlError('%s:%d: cannot read layout row' % (path, n))
        fields = []
        for f in cells[2].split():
            name, _, off = f.partition('@')
            if not off.isdigit():
                raise idl.IdlError('%s:%d: bad field %s' % (path, n, f))
            fields.append((name, int(off)))
        rows.append((cells[0], int(cells[1]), fields, n))
    return rows


def check(lib, rows, path):
    for rec, _, fields, n in rows:
        if rec not in lib.structs:
            raise idl.IdlError('%s:%d: %s is not a record of telvo.x' % (path, n, rec))
        for name, _ in fields:
            t = rec
            for part in name.split('.'):
                found = [d for d in lib.structs.get(t, []) if d.name == part]
                if not found:
                    raise idl.IdlError('%s:%d: %s has no field %s' % (path, n, t, part))
                t = found[0].base


def main():
    layouts, idl_path, out = sys.argv[1:4]
    lib = idl.parse(idl_path)
    rows = read(layouts)
    try:
        check(lib, rows, layouts)
    except idl.IdlError as e:
        sys.exit('layouts.py: %s' % e)
    t = ['// Generated from telvo.layouts by layouts.py; do not edit.',
         '// The records added after version 10 against the sizes and offsets their callers use.',
         '#include <cstddef>', '', '#include <gtest/gtest.h>', '',
         '#include <telvoidl/telvo.h>', '']
    for rec, size, fields, _ in rows:
        t.append('TEST(TelvoLayouts, %s) {' % rec)
        t.append('    EXPECT_EQ(sizeof(%s), %du);' % (rec, size))
        for name, off in fields:
            t.append('    EXPECT_EQ(offsetof(%s, %s), %du) << "%s";' % (rec, name, off, name))
        t.append('}')
        t.append('')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(t))


if __name__ == '__main__':
    main()
