#!/usr/bin/env python3
"""Checks the generated dictionaries with a reader of the documented compiled-dictionary layout,
independent of the generator, and checks that the generator refuses inconsistent tables.

Usage: check_dictionaries.py <schema source dir> <generated dir>
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SRC = GEN = None
ALIGN = {'c': 1, 's': 2, 'i': 4, 'l': 4}


def parse(data):
    """Parses a compiled dictionary; raises AssertionError on anything out of place."""
    assert data[:6] == b'V3.00\x1a', 'magic'
    page, = struct.unpack_from('<H', data, 6)
    counts = struct.unpack_from('<7H', data, 8)
    nfiles, nrec, nfld, nset, nmem, nsort, nkey = counts
    at = 22
    d = {'page': page, 'counts': counts, 'files': [], 'records': [], 'fields': [], 'sets': [],
         'members': [], 'sorts': [], 'keys': []}
    for _ in range(nfiles):
        e = data[at:at + 60]
        assert len(e) == 60, 'file table cut off'
        name = e[:48].split(b'\0', 1)[0].decode('ascii')
        assert e[48:49] in (b'd', b'k') and e[49] == 0 and e[52:60] == bytes(8), 'file entry ' + name
        d['files'].append((name, chr(e[48]), struct.unpack_from('<H', e, 50)[0]))
        at += 60

    def table(key, n, fmt):
        nonlocal at
        size = struct.calcsize(fmt)
        for _ in range(n):
            assert at + size <= len(data), key + ' table cut off'
            d[key].append(struct.unpack_from(fmt, data, at))
            at += size

    table('records', nrec, '<6H')
    table('fields', nfld, '<BBH3HHHHHH')
    table('sets', nset, '<6H')
    table('members', nmem, '<4H')
    table('sorts', nsort, '<2H')
    table('keys', nkey, '<4H')
    words = data[at:].split()
    assert len(words) == nrec + nfld + nset, 'name count %d, tables %d' % (len(words), nrec + nfld + nset)
    names = [w.decode('ascii') for w in words]
    d['record_names'] = names[:nrec]
    d['field_names'] = names[nrec:nrec + nfld]
    d['set_names'] = names[nrec + nfld:]
    return d


def check_consistency(tc, d):
    """Every index in range, fields inside their slots, keys and sorts within their records."""
    nfiles = len(d['files'])
    next_field = 0
    for ri, (fileno, slot, doff, first, count, flags) in enumerate(d['records']):
        tc.assertLess(fileno, nfiles)
        tc.assertEqual(d['files'][fileno][1], 'd', 'record in a key file')
        tc.assertEqual(first, next_field, 'fields of record %d not contiguous' % ri)
        next_field += count
        widest = 1
        end = 0
        for fi in range(first, first + count):
            kk, typ, length, d0, d1, d2, kfile, knum, off, rec, fl = d['fields'][fi]
            tc.assertEqual(rec, ri)
            tc.assertIn(chr(kk), 'nud')
            if chr(typ) == 'k':
                tc.assertEqual(off, 0)
                tc.assertNotEqual(chr(kk), 'n')
                comps = [k for k in d['keys'] if k[0] == fi]
                tc.assertTrue(comps, 'compound key without components')
                tc.assertEqual(d['keys'][knum][0], fi)
                for pos, (_, comp, order, cpos) in enumerate(comps):
                    tc.assertEqual(cpos, pos)
                    tc.assertEqual(chr(order), 'a')
                    tc.assertEqual(d['fields'][comp][9], ri, 'component of another record')
                continue
            tc.assertIn(chr(typ), ALIGN)
            data_off = off - doff
            tc.assertEqual(data_off % ALIGN[chr(typ)], 0, 'misaligned field %d' % fi)
            tc.assertGreaterEqual(data_off, end, 'fields overlap or out of order')
            end = data_off + length
            widest = max(widest, ALIGN[chr(typ)])
            if chr(kk) == 'n':
                tc.assertEqual(kfile, 0xFFFF)
            else:
                tc.assertEqual(d['files'][kfile][1], 'k')
        size = slot - doff
        tc.assertEqual(size, (end + widest - 1) // widest * widest, 'record %d image size' % ri)
    tc.assertEqual(next_field, len(d['fields']))
    next_member = 0
    for si, (order, owner, first, count, zero, flags) in enumerate(d['sets']):
        tc.assertIn(chr(order), 'flnad')
        tc.assertLess(owner, len(d['records']))
        tc.assertEqual(first, next_member)
        next_member += count
        for mrec, fsort, nsort, _ in d['members'][first:first + count]:
            tc.assertLess(mrec, len(d['records']))
            tc.assertEqual(nsort > 0, chr(order) in 'ad')
            for field, sset in d['sorts'][fsort:fsort + nsort]:
                tc.assertEqual(sset, si)
                tc.assertEqual(d['fields'][field][9], mrec, 'sort field of another record')
    tc.assertEqual(next_member, len(d['members']))


def read_tsv_sizes(path):
    """Stated image sizes of the table: record name -> size."""
    sizes = {}
    for raw in open(path, encoding='utf-8'):
        cols = raw.split('#', 1)[0].rstrip().split('\t')
        if cols[0] == 'record' and cols[2] != '-':
            sizes[cols[1]] = int(cols[2])
    return sizes


def load(name):
    with open(os.path.join(GEN, name), 'rb') as f:
        return f.read()


class Dictionaries(unittest.TestCase):
    def test_configuration_dictionary(self):
        d = parse(load('dbx.dbd'))
        check_consistency(self, d)
        self.assertEqual(d['page'], 2048)
        self.assertEqual(d['files'], [('dbx.d01', 'd', 2048), ('dbx.k01', 'k', 1024)])
        self.assertEqual(d['record_names'][4], 'DBX__R00101_ANLAGE_SERVICE')
        self.assertEqual(d['set_names'][0], 'DB__N00000_NOTIFY')
        rec = d['records'][4]
        self.assertEqual(d['field_names'][rec[3] + 8], 'DBX__A00101_ANLAGEN_KEY')
        # Every record type with a stated data size has exactly that image.
        stated = read_tsv_sizes(os.path.join(SRC, 'dbx_schema.tsv'))
        self.assertGreater(len(stated), 140)
        for ri, name in enumerate(d['record_names']):
            if name in stated:
                self.assertEqual(d['records'][ri][1] - 8, stated[name], name)

    def test_management_dictionary(self):
        data = load('dbm.dbd')
        d = parse(data)
        check_consistency(self, d)
        self.assertEqual(d['page'], 1024)
        self.assertEqual([f[0] for f in d['files']], ['dbm.d01', 'dbm.k01'])
        nfiles, nrec, nfld, nset, nmem, nsort, nkey = d['counts']
        self.assertEqual((nrec, nfld, nset, nkey), (9, 27, 10, 4))
        self.assertEqual(d['field_names'][2 + 6], 'DBM__C00201_SUPPORTED_DB')  # after RECSTORE's 2 fields

    def test_work_dictionary(self):
        data = load('dbwork.dbd')
        d = parse(data)
        check_consistency(self, d)
        self.assertEqual(len(data), 717)
        self.assertEqual([f[0] for f in d['files']], ['dbwork.d00', 'dbwork.d01', 'dbwork.k02'])
        nfiles, nrec, nfld, nset, nmem, nsort, nkey = d['counts']
        self.assertEqual((nrec, nfld, nset, nkey), (3, 14, 1, 5))

    def test_import_specification_names_every_record_and_field(self):
        d = parse(load('dbx.dbd'))
        imp = load('dbx.imp').decode('ascii').split('\n')
        self.assertEqual(imp[0], 'database dbx;')
        foreach = [l for l in imp if l.startswith('foreach ')]
        self.assertEqual(len(foreach), len(d['records']))
        self.assertEqual(foreach[0], 'foreach "__r00000.txt"')
        self.assertEqual(foreach[4], 'foreach "x_r00101.txt"')
        fields = [l.split()[1] for l in imp if l.strip().startswith('field ')]
        data_fields = [n for n, f in zip(d['field_names'], d['fields']) if chr(f[1]) != 'k']
        self.assertEqual(fields, data_fields)
        self.assertEqual(imp.count('        create on 1;'), len(d['records']))

    def test_collation_table(self):
        data = load('vista.ctb')
        self.assertEqual(len(data), 604)
        lines = data.split(b'\n')
        self.assertEqual(lines[0], b'ignorecase')
        for line in (l for l in lines[1:] if l):
            self.assertEqual(len(line), 7)
            self.assertEqual(line[0], line[2])
            self.assertEqual(line[3:6], b' 1 ')
            self.assertTrue(chr(line[6]).isupper())
        self.assertIn(bytes([0xC4]) + b' ' + bytes([0xC4]) + b' 1 A', lines)  # A with diaeresis


class GeneratorRefusals(unittest.TestCase):
    """A table that contradicts itself stops the generator and so the build."""

    def run_with(self, replace_from, replace_to):
        tmp = tempfile.mkdtemp()
        try:
            for name in os.listdir(SRC):
                if name.endswith('.tsv'):
                    shutil.copy(os.path.join(SRC, name), tmp)
            path = os.path.join(tmp, 'dbx_schema.tsv')
            text = open(path, encoding='utf-8').read()
            self.assertIn(replace_from, text)
            open(path, 'w', encoding='utf-8').write(text.replace(replace_from, replace_to, 1))
            return subprocess.run([sys.executable, os.path.join(SRC, 'gen_schema.py'), tmp,
                                   os.path.join(tmp, 'out')], capture_output=True, text=True, timeout=60)
        finally:
            shutil.rmtree(tmp)

    def test_cases(self):
        cases = [
            ('stated size differs', 'record\tDBX__R01201_BAUGRUPPE\t52', 'record\tDBX__R01201_BAUGRUPPE\t56'),
            ('stated offset differs', 'field\tkabellaenge\tshort\t2\t32', 'field\tkabellaenge\tshort\t2\t31'),
            ('unknown key component', 'key\tmusik_kanal\tunique\tanlagen_key,kanal',
             'key\tmusik_kanal\tunique\tanlagen_key,kanal_nr'),
        ]
        for what, old, new in cases:
            with self.subTest(what):
                result = self.run_with(old, new)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn('error', result.stderr)
        self.assertEqual(self.run_with('database\tdbx', 'database\tdbx').returncode, 0)


if __name__ == '__main__':
    SRC, GEN = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], '-v'])
