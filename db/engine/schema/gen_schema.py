#!/usr/bin/env python3
"""Generates the engine's built-in database files and the schema constants.

Usage: gen_schema.py <schema dir> <output dir>

Reads the schema tables dbx_schema.tsv, dbm_schema.tsv and dbwork_schema.tsv (format described
at the top of dbx_schema.tsv) and the collation list vista_ctb.tsv, and writes into the output
directory:

  dbx_schema.h, dbm_schema.h   record, field, compound-key and set constants, image sizes,
                               field offsets and lengths
  dbx.dbd, dbm.dbd, dbwork.dbd compiled dictionaries (layout in netdb/dictionary.h)
  dbx.imp                      import description of the configuration database
  vista.ctb                    collation table
  embedded_images.cpp          the five built-in files as byte arrays

Any inconsistency in a table (a stated offset or image size that differs from the computed
one, an unknown component or member, a duplicate name) stops the build with a message naming
the table line.
"""

import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'cmake'))
import tablereader  # noqa: E402

ALIGN = {'text': 1, 'short': 2, 'int': 4, 'long': 4}
TYPE_CODE = {'text': 'c', 'short': 's', 'int': 'i', 'long': 'l'}
KEY_CODE = {'none': 'n', 'unique': 'u', 'dup': 'd'}
ORDER_CODE = {'first': 'f', 'last': 'l', 'next': 'n', 'asc': 'a', 'desc': 'd'}
DATA_OFFSET = 8


class SchemaError(tablereader.TableError):
    pass


class Field:
    def __init__(self, word, type_, length, dims, stated_offset, key, line):
        self.word = word
        self.type = type_
        self.length = length
        self.dims = dims
        self.stated_offset = stated_offset
        self.key = key
        self.line = line
        self.offset = None
        self.components = None  # compound key: list of Field
        self.stated_width = None

    @property
    def compound(self):
        return self.components is not None


class Record:
    def __init__(self, name, stated_size, line, data_file):
        self.name = name
        self.stated_size = stated_size
        self.line = line
        self.data_file = data_file
        self.fields = []  # data fields then compound keys, dictionary order
        self.size = 0
        # Schema record names read PREFIX__Rnnnnn_WORD and their field names are formed from
        # them; a record with a plain name has fields named by their words alone.
        m = re.match(r'^([A-Z]+)__R(\d{5})_(\w+)$', name)
        self.prefix, self.number = (m.group(1), m.group(2)) if m else (None, None)

    def field(self, word):
        for f in self.fields:
            if f.word == word and not f.compound:
                return f
        return None

    def field_name(self, f):
        if self.prefix is None:
            return f.word.upper()
        return '%s__%s%s_%s' % (self.prefix, 'C' if f.compound else 'A', self.number, f.word.upper())


class SetDef:
    def __init__(self, name, order, owner, members, sort, line):
        self.name, self.order, self.owner, self.members, self.sort, self.line = \
            name, order, owner, members, sort, line


class Schema:
    def __init__(self):
        self.name = None
        self.page_size = 0
        self.files = []  # (name, kind, page size)
        self.records = []
        self.sets = []
        self.pad_to = None


def parse_length(type_, text, where):
    """Width column: N bytes, or AxB (a table of A entries of B characters)."""
    m = re.match(r'^(\d+)x(\d+)$', text)
    if m:
        if type_ != 'text':
            raise SchemaError('%s: only text fields can be tables' % where)
        a, b = int(m.group(1)), int(m.group(2))
        return a * b, [a, b]
    if not text.isdigit():
        raise SchemaError('%s: bad width %r' % (where, text))
    n = int(text)
    if type_ == 'text':
        return n, [n]
    width = ALIGN[type_]
    if n % width:
        raise SchemaError('%s: %s width %d is no multiple of %d' % (where, type_, n, width))
    return n, ([n // width] if n > width else [])


def read_table(path):
    schema = Schema()
    default_data_file = None
    record = None
    for cols in tablereader.rows(path, strip=True, inline_comments=True, name=os.path.basename(path)):
        where = cols.where
        kind = cols[0]
        try:
            if kind == 'database':
                schema.name, schema.page_size = cols[1], int(cols[2])
                if len(cols) > 3:
                    schema.pad_to = int(cols[3])
            elif kind == 'file':
                schema.files.append((cols[1], cols[2], int(cols[3])))
                if cols[2] == 'data' and default_data_file is None:
                    default_data_file = len(schema.files) - 1
            elif kind == 'record':
                size = None if cols.value(2) is None else int(cols[2])
                data_file = default_data_file
                if len(cols) > 3 and cols[3]:
                    data_file = [f[0] for f in schema.files].index(cols[3])
                record = Record(cols[1], size, where, data_file)
                schema.records.append(record)
            elif kind == 'field':
                word, type_, width, offset, key = cols[1:6]
                if type_ not in ALIGN:
                    raise SchemaError('%s: unknown type %r' % (where, type_))
                if key not in KEY_CODE:
                    raise SchemaError('%s: unknown key kind %r' % (where, key))
                length, dims = parse_length(type_, width, where)
                stated = None if tablereader.empty(offset) else int(offset)
                record.fields.append(Field(word, type_, length, dims, stated, key, where))
            elif kind == 'key':
                word, key, comps = cols[1], cols[2], cols[3]
                if key not in ('unique', 'dup'):
                    raise SchemaError('%s: compound key kind must be unique or dup' % where)
                f = Field(word, 'key', 0, [], None, key, where)
                f.components = comps.split(',')
                if cols.value(4) is not None:
                    f.stated_width = int(cols[4])
                record.fields.append(f)
            elif kind == 'set':
                name, order, owner, members = cols[1:5]
                sort = cols[5].split(',') if cols.value(5) is not None else []
                if order not in ORDER_CODE:
                    raise SchemaError('%s: unknown set order %r' % (where, order))
                if (order in ('asc', 'desc')) != bool(sort):
                    raise SchemaError('%s: sorted sets and only they name sort fields' % where)
                schema.sets.append(SetDef(name, order, owner, members.split(','), sort, where))
            else:
                raise SchemaError('%s: unknown row kind %r' % (where, kind))
        except (IndexError, ValueError) as e:
            raise SchemaError('%s: malformed row (%s)' % (where, e))
        if kind in ('field', 'key') and record is None:
            raise SchemaError('%s: field before the first record' % where)
    return schema


def align_up(value, unit):
    return (value + unit - 1) // unit * unit


def layout(schema):
    """Computes offsets and image sizes; checks them against the stated values."""
    errors = []
    names = set()
    for r in schema.records:
        if r.name in names:
            errors.append('%s: record %s twice' % (r.line, r.name))
        names.add(r.name)
        words = set()
        end = 0
        widest = 1
        data_seen_key = False
        for f in r.fields:
            if (f.word, f.compound) in words:
                errors.append('%s: field %s twice in %s' % (f.line, f.word, r.name))
            words.add((f.word, f.compound))
            if f.compound:
                data_seen_key = True
                continue
            if data_seen_key:
                errors.append('%s: data field after a compound key' % f.line)
            unit = ALIGN[f.type]
            f.offset = align_up(end, unit)
            if f.stated_offset is not None and f.stated_offset != f.offset:
                errors.append('%s: %s.%s stated at offset %d, natural alignment puts it at %d'
                                  % (f.line, r.name, f.word, f.stated_offset, f.offset))
            end = f.offset + f.length
            widest = max(widest, unit)
        r.size = align_up(end, widest)
        if r.stated_size is not None and r.stated_size != r.size:
            errors.append('%s: %s has a computed image of %d bytes, the table states %d'
                              % (r.line, r.name, r.size, r.stated_size))
        for f in r.fields:
            if not f.compound:
                continue
            comps = []
            for c in f.components:
                cf = r.field(c)
                if cf is None:
                    errors.append('%s: component %s of %s is no field of %s' % (f.line, c, f.word, r.name))
                else:
                    comps.append(cf)
            if len(comps) != len(f.components):
                continue
            f.components = comps
            kend, kwidest = 0, 1
            for cf in comps:
                kend = align_up(kend, ALIGN[cf.type]) + cf.length
                kwidest = max(kwidest, ALIGN[cf.type])
            f.length = align_up(kend, kwidest)
            # A stated width may be the padded value width or the components' bytes alone.
            if f.stated_width is not None and f.stated_width not in (f.length, kend):
                errors.append('%s: compound key %s.%s is %d bytes, the table states %d'
                                  % (f.line, r.name, f.word, f.length, f.stated_width))
    by_name = {r.name: i for i, r in enumerate(schema.records)}
    set_names = set()
    for s in schema.sets:
        if s.name in set_names:
            errors.append('%s: set %s twice' % (s.line, s.name))
        set_names.add(s.name)
        for n in [s.owner] + s.members:
            if n not in by_name:
                errors.append('%s: set %s names unknown record %s' % (s.line, s.name, n))
        for m in s.members:
            for w in s.sort:
                if schema.records[by_name[m]].field(w) is None:
                    errors.append('%s: sort field %s is no field of %s' % (s.line, w, m))
    if errors:
        raise SchemaError('\n  '.join(errors))
    return by_name


def key_file_index(schema):
    for i, f in enumerate(schema.files):
        if f[1] == 'key':
            return i
    return None


def compile_dictionary(schema, by_name):
    key_file = key_file_index(schema)
    record_table, field_table, set_table, member_table, sort_table, key_table = [], [], [], [], [], []
    field_index = {}
    field_record = []
    names_records, names_fields, names_sets = [], [], []
    for ri, r in enumerate(schema.records):
        first = len(field_table)
        for f in r.fields:
            field_index[(ri, f.word, f.compound)] = len(field_table)
            field_table.append(f)
            field_record.append(ri)
            names_fields.append(r.field_name(f))
        record_table.append(struct.pack('<6H', r.data_file, DATA_OFFSET + r.size, DATA_OFFSET,
                                        first, len(r.fields), 0))
        names_records.append(r.name)
    field_bytes = []
    for fi, f in enumerate(field_table):
        ri = field_record[fi]
        dims = (list(f.dims) + [0, 0, 0])[:3]
        if f.compound:
            key_number = len(key_table)
            for pos, c in enumerate(f.components):
                key_table.append(struct.pack('<4H', fi, field_index[(ri, c.word, False)], ord('a'), pos))
            field_bytes.append(struct.pack('<BBH3HHHHHH', ord(KEY_CODE[f.key]), ord('k'), f.length, *dims,
                                           key_file, key_number, 0, ri, 0))
        else:
            kf = key_file if f.key != 'none' else 0xFFFF
            field_bytes.append(struct.pack('<BBH3HHHHHH', ord(KEY_CODE[f.key]), ord(TYPE_CODE[f.type]), f.length,
                                           *dims, kf, 0, DATA_OFFSET + f.offset, ri, 0))
    for si, s in enumerate(schema.sets):
        first_member = len(member_table)
        for m in s.members:
            mi = by_name[m]
            first_sort = len(sort_table)
            for w in s.sort:
                sort_table.append(struct.pack('<2H', field_index[(mi, w, False)], si))
            member_table.append(struct.pack('<4H', mi, first_sort, len(s.sort), 0))
        set_table.append(struct.pack('<6H', ord(ORDER_CODE[s.order]), by_name[s.owner], first_member,
                                     len(s.members), 0, 0))
        names_sets.append(s.name)
    out = bytearray(b'V3.00\x1a')
    out += struct.pack('<H', schema.page_size)
    out += struct.pack('<7H', len(schema.files), len(record_table), len(field_table), len(set_table),
                       len(member_table), len(sort_table), len(key_table))
    for name, kind, page in schema.files:
        raw = name.encode('ascii')
        if len(raw) > 47:
            raise SchemaError('file name %s too long' % name)
        entry = raw.ljust(48, b'\0') + bytes([ord(kind[0]), 0]) + struct.pack('<H', page) + bytes(8)
        out += entry
    for part in (record_table, field_bytes, set_table, member_table, sort_table, key_table):
        for e in part:
            out += e
    for n in names_records + names_fields + names_sets:
        out += n.encode('ascii') + b'\n'
    natural = len(out)
    # A dictionary with a fixed file size is padded with trailing white space; one whose
    # tables and names need more keeps its natural size.
    if schema.pad_to is not None and natural < schema.pad_to:
        out += b' ' * (schema.pad_to - natural)
    if len(field_table) > 0xFFFF or len(record_table) > 0xFFFF:
        raise SchemaError('dictionary tables too large')
    return bytes(out), natural


def text_file_name(record_name):
    """Name of a record type's text file in the import description: x_r00101.txt for
    DBX__R00101_..., __r00000.txt for the notification records (DB__R00000_...)."""
    m = re.match(r'^([A-Z]+)__R(\d{5})_', record_name)
    return '%s_r%s.txt' % (m.group(1)[2:].lower() or '_', m.group(2))


def import_spec(schema):
    lines = ['database %s;' % schema.name, '']
    for r in schema.records:
        lines.append('foreach "%s"' % text_file_name(r.name))
        lines.append('{')
        lines.append('    record %s' % r.name)
        lines.append('    {')
        lines.append('        create on 1;')
        column = 2
        for f in r.fields:
            if f.compound:
                continue
            lines.append('        field %s = %d;' % (r.field_name(f), column))
            column += 1
        lines.append('    }')
        lines.append('}')
        lines.append('')
    return ('\n'.join(lines)).encode('ascii')


def collation_table(path):
    """vista_ctb.tsv: rows of character code and class letter; a 'size' row fixes the file size."""
    rows, size = [], None
    for number, raw in enumerate(open(path, encoding='utf-8'), start=1):
        text = raw.split('#', 1)[0].strip()
        if not text:
            continue
        cols = text.split()
        if cols[0] == 'size':
            size = int(cols[1])
            continue
        rows.append((int(cols[0], 16), cols[1]))
    out = bytearray(b'ignorecase\n')
    for code, cls in rows:
        out += bytes([code, 0x20, code]) + b' 1 ' + cls.encode('ascii') + b'\n'
    if size is not None:
        if len(out) > size:
            raise SchemaError('vista.ctb is %d bytes, more than its fixed size %d' % (len(out), size))
        out += b'\n' * (size - len(out))
    return bytes(out)


def c_header(schema, by_name, guard):
    p = []
    p.append('/* Generated from %s_schema.tsv by gen_schema.py; do not edit. */' % schema.name)
    p.append('#ifndef %s' % guard)
    p.append('#define %s' % guard)
    p.append('')
    up = schema.name.upper()
    p.append('#define %s_RECORD_COUNT %d' % (up, len(schema.records)))
    p.append('#define %s_SET_COUNT %d' % (up, len(schema.sets)))
    p.append('#define %s_FILE_COUNT %d' % (up, len(schema.files)))
    p.append('')
    for ri, r in enumerate(schema.records):
        p.append('#define %s %d' % (r.name, 10000 + ri))
        p.append('#define %s_SIZE %d' % (r.name, r.size))
        for pos, f in enumerate(r.fields):
            n = r.field_name(f)
            p.append('#define %s %d' % (n, ri * 1000 + pos))
            if not f.compound:
                p.append('#define %s_OFFSET %d' % (n, f.offset))
            p.append('#define %s_LENGTH %d' % (n, f.length))
        p.append('')
    for si, s in enumerate(schema.sets):
        p.append('#define %s %d' % (s.name, 20000 + si))
    p.append('')
    p.append('#endif')
    return ('\n'.join(p) + '\n').encode('ascii')


def c_array_source(images):
    p = ['// Generated by gen_schema.py; do not edit.', '#include <cstddef>', '',
         '#include "schema/embedded.h"', '', 'namespace {', '']
    for i, (name, data) in enumerate(images):
        p.append('// %s' % name)
        p.append('const unsigned char image_%d[%d] = {' % (i + 1, max(len(data), 1)))
        for k in range(0, len(data), 16):
            p.append('  ' + ','.join(str(b) for b in data[k:k + 16]) + ',')
        p.append('};')
        p.append('')
    p.append('const recstore_schema::EmbeddedImage images[] = {')
    for i, (name, data) in enumerate(images):
        p.append('  {"%s", image_%d, %d},' % (name, i + 1, len(data)))
    p.append('};')
    p.append('')
    p.append('}  // namespace')
    p.append('')
    p.append('namespace recstore_schema {')
    p.append('')
    p.append('const EmbeddedImage* embedded_image(int number) {')
    p.append('  if (number < 1 || number > %d) return nullptr;' % len(images))
    p.append('  return &images[number - 1];')
    p.append('}')
    p.append('')
    p.append('}  // namespace recstore_schema')
    return ('\n'.join(p) + '\n').encode('ascii')


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    with open(path, 'wb') as f:
        f.write(data)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write('usage: gen_schema.py <schema dir> <output dir>\n')
        return 2
    src, dst = sys.argv[1], sys.argv[2]
    os.makedirs(dst, exist_ok=True)
    try:
        outputs = {}
        dictionaries = {}
        for name in ('dbx', 'dbm', 'dbwork'):
            schema = read_table(os.path.join(src, name + '_schema.tsv'))
            by_name = layout(schema)
            image, natural = compile_dictionary(schema, by_name)
            dictionaries[name] = (schema, by_name, image, natural)
            outputs[name + '.dbd'] = image
        for name in ('dbx', 'dbm'):
            schema, by_name = dictionaries[name][:2]
            outputs[name + '_schema.h'] = c_header(schema, by_name, name.upper() + '_SCHEMA_H')
        outputs['dbx.imp'] = import_spec(dictionaries['dbx'][0])
        outputs['vista.ctb'] = collation_table(os.path.join(src, 'vista_ctb.tsv'))
        images = [('dbm.dbd', outputs['dbm.dbd']), ('dbx.dbd', outputs['dbx.dbd']),
                  ('dbx.imp', outputs['dbx.imp']), ('vista.ctb', outputs['vista.ctb']),
                  ('dbwork.dbd', outputs['dbwork.dbd'])]
        outputs['embedded_images.cpp'] = c_array_source(images)
        sizes = ['%s=%d' % (n, len(d)) for n, d in images]
        sizes += ['%s.dbd natural=%d' % (n, dictionaries[n][3]) for n in ('dbm', 'dbwork')]
        outputs['sizes.txt'] = ('\n'.join(sizes) + '\n').encode('ascii')
    except tablereader.TableError as e:
        sys.stderr.write('gen_schema.py: error: %s\n' % e)
        return 1
    for name, data in outputs.items():
        write_if_changed(os.path.join(dst, name), data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
