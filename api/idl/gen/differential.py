#!/usr/bin/env python3
"""Writes the call table of the offline/online comparison from the slot table.

One row per slot of the chain that both classes serve through a routine (value and status
rows, and the legacy and forward rows through their successor): the routine it ends in (so
that the test can tell a built routine from its stand-in), whether it only reads, the method
its hooks name, how the two answers are compared, and a thunk that asks the driver for each
[in] value, then calls the slot through an ITelvo15 pointer and hands back the HRESULT, the
[out] value as XDR bytes and the ids it holds.

usage: differential.py <telvo.slots> <telvo.x> <telvo.ops> <out cpp>
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402
import operations  # noqa: E402
from copies import copy_name  # noqa: E402
from routines import fallback_name, Routine  # noqa: E402

ROUTINE_SHAPES = ('value', 'status')
FIRST_LATER = 752  # the first slot of ITelvo11
# Method name endings of the calls that leave the database as it is.
READ_ENDINGS = ('get', 'get2', 'default', 'default2', 'cand', 'cand2', 'cand3', 'check', 'valid',
                'begin', 'begin2', 'next', 'next2', 'next3', 'next4', 'next5', 'nextX', 'end', 'find',
                'candidate', 'teamcand',
                'teamable', 'pickupable', 'parallelable', 'tbesearchbyrnr', 'tbesearchbyname',
                'tbesearchbykw')


def ctype(t):
    return 'u_int' if t == 'unsigned int' else t


def xdr_name(t):
    return 'xdr_' + ctype(t)


def final_slot(s, column, ops, lib, by_slot):
    """The slot whose routine a row of `column` ends in, or None."""
    seen = set()
    while s.slot not in seen:
        seen.add(s.slot)
        op = operations.Op(s, column, ops, lib)
        if op.shape in ROUTINE_SHAPES:
            return s, op.shape
        if op.shape.startswith('legacy') or op.shape.startswith('adapt'):
            s = by_slot[int(op.shape.split()[1])]
        elif op.shape == 'forward':
            s = by_slot[op.target]
        else:
            return None
    return None


def harvest(lib, t, expr, depth=0):
    """Statements that push every vs_id_t of the value `expr` (of type t) into r.ids."""
    if t == 'vs_id_t':
        return ['r.ids.push_back(%s);' % expr]
    if depth > 2:
        return []
    d = lib.typedefs.get(t)
    if d is not None and d.kind == 'var' and (d.base in lib.structs or d.base == 'vs_id_t'):
        inner = harvest(lib, d.base, '%s.%s_val[k%d]' % (expr, t, depth), depth + 1)
        if not inner:
            return []
        return ['for (u_int k%d = 0; k%d < %s.%s_len; ++k%d) {' % (depth, depth, expr, t, depth)] + \
            ['  ' + x for x in inner] + ['}']
    out = []
    for f in lib.structs.get(t, []):
        if f.kind == 'scalar':
            out += harvest(lib, f.base, '%s.%s' % (expr, f.name), depth + 1)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('slots')
    ap.add_argument('idl')
    ap.add_argument('ops')
    ap.add_argument('out')
    a = ap.parse_args()
    lib = idl.parse(a.idl)
    slots = operations.chain_slots(idl.parse_slots(a.slots))
    ops = operations.read_ops(a.ops)
    operations.LIB = lib
    by_slot = {}
    for s in slots:
        operations.method_name_of_slot[s.slot] = operations.method_name(s)
        operations.slot_by_number[s.slot] = s
        by_slot[s.slot] = s

    # The later rows both classes serve: neither class answers them with a fixed E_NOTIMPL.
    later_served = 0
    for s in slots:
        if s.slot < FIRST_LATER or s.method == 'reserved':
            continue
        ok = True
        for col in ('offline', 'online'):
            o = operations.Op(s, col, ops, lib)
            ok = ok and not operations.is_unserved(o) and o.shape not in ('S_OK', 'S_FALSE')
        later_served += ok and not any(p.mode == 'outval' or p.type in ('LPSTR', 'LPWSTR') for p in s.params) \
            and operations.Op(s, 'offline', ops, lib).shape != 'special'
    c = ['// Generated from api/idl/telvo.slots by api/idl/gen/differential.py; do not edit.',
         '// The call table of the offline/online comparison.',
         '#include <vector>', '',
         '#include "differential_driver.h"', '',
         '#include "kfgr/kfgr_vs.h"',
         '#include "telvo_copies.h"', '',
         'extern "C" {']
    rows = []
    routines = {}
    for s in slots:
        if s.method == 'reserved' or s.method == 'tavkn_create':
            continue
        if any(p.mode == 'outval' or p.type in ('LPSTR', 'LPWSTR') for p in s.params):
            continue
        off = final_slot(s, 'offline', ops, lib, by_slot)
        on = final_slot(s, 'online', ops, lib, by_slot)
        op = operations.Op(s, 'offline', ops, lib)
        online_shape = operations.Op(s, 'online', ops, lib).shape
        if op.shape.startswith('adapt') and off is not None and online_shape in ROUTINE_SHAPES:
            # A later method the offline class serves over an older one: the simulator serves
            # its procedure over the same routine with the same converters, so both roads end
            # in that routine (and write both databases alike).
            on = (off[0], online_shape)
        if off is None or on is None or off[0].slot != on[0].slot:
            continue
        target = off[0]
        r = Routine(target)
        routines[r.name] = r
        rows.append((s, target, r, off[1], on[1], s if op.shape.startswith('adapt') else target))
    for r in routines.values():
        c.append('%s %s(%s);' % (r.result(), fallback_name(r), r.params(False)))
    c += ['}', '', 'namespace differential {', '', 'namespace {', '',
          'template <class F>', 'const void* address(F* f) { return reinterpret_cast<const void*>(f); }', '',
          '}  // namespace', '',
          'const std::vector<Case>& cases() {',
          '  static const std::vector<Case> table = {']
    later = sum(1 for row in rows if row[0].slot >= FIRST_LATER)
    for s, target, r, off_shape, on_shape, online in rows:
        reads = s.method.split('_')[-1] in READ_ENDINGS
        # The offline class answers the value where the online class answers S_OK or S_FALSE.
        bool_as_status = off_shape == 'value' and on_shape == 'status'
        names = ['a%d' % (i + 1) for i in range(len(s.params))]
        body = []
        args = []
        for p, n in zip(s.params, names):
            if p.mode == 'out':
                args.append('&out')
                continue
            t = ctype(p.type)
            body.append('    %s %s{};' % (t, n))
            body.append('    d.input(&%s, reinterpret_cast<xdrproc_t>(%s), "%s", '
                        '[](void* v, telvofill::Rng& g) { telvofill::fill_%s(static_cast<%s*>(v), g); });'
                        % (n, xdr_name(p.type), t, t, t))
            args.append(('&' + n) if p.mode == 'ptr' else n)
        out = next((p for p in s.params if p.mode == 'out'), None)
        call = 'o->%s(%s)' % (operations.method_name(s), ', '.join(args))
        body.append('    d.run([&](ITelvo15* o, Answer& r) {')
        if out is not None:
            ot = ctype(out.type)
            body.append('      %s* out = nullptr;' % ot)
            body.append('      r.hr = %s;' % call)
            body.append('      if (!out) return;')
            if bool_as_status:
                body.append('      if (r.hr == S_OK && !*out) r.hr = S_FALSE;')
            else:
                body.append('      r.type = "%s";' % ot)
                body.append('      r.bytes = xdr_bytes(reinterpret_cast<xdrproc_t>(%s), out);' % xdr_name(out.type))
                body += ['      ' + x for x in harvest(lib, out.type, '(*out)')]
            body.append('      telvo::free_%s(out);' % copy_name(out.type))
        else:
            body.append('      r.hr = %s;' % call)
        body.append('    });')
        for p, n in zip(s.params, names):
            if p.mode != 'out':
                body.append('    d.release(&%s, reinterpret_cast<xdrproc_t>(%s));' % (n, xdr_name(p.type)))
        c.append('      {%d, "%s", "%s", "%s", %s, %s, address(&%s), address(&%s),' % (
            s.slot, s.method, target.method, online.method.lower(), 'true' if reads else 'false',
            'true' if off_shape == on_shape else 'false', r.name, fallback_name(r)))
        c.append('       [](Driver& d) {')
        c += body
        c.append('       }},')
    c += ['  };', '  return table;', '}', '',
          '// The later rows (ITelvo11 to ITelvo15) that both classes serve, and how many of them the',
          '// table holds.',
          'size_t later_rows() { return %d; }' % later_served,
          'size_t later_rows_in_table() { return %d; }' % later,
          'bool is_later(const Case& c) { return c.slot >= %d; }' % FIRST_LATER, '',
          '}  // namespace differential', '']
    with open(a.out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(c))


if __name__ == '__main__':
    main()
