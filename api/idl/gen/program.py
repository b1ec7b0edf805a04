#!/usr/bin/env python3
"""Writes the remote procedure table of the service interface from the slot table.

Outputs (each optional, by flag):
  --prog-x     the rpcgen `program` block (program 351445, version 10) over the types of
               telvo.x; rpcgen makes the client stubs and the server dispatch from it
  --fill-h/--fill-cpp
               deterministic fillers of every type (telvofill::fill_<T>), shared by the
               simulator's synthetic answers and the tests that predict them
  --server     the simulator's server function of every procedure
  --test       the test that calls every procedure against the synthetic simulator

The procedure of a slot takes no argument, the one [in] parameter's type, or the argument
record vs_<method>_args_t; it answers vs_<T>_res_t for an [out] T, vs_uint_res_t for an [out]
unsigned int, vs_bool_res_t without [out] value (or for an online status row), and
vs_tavkn_create_res_t for procedure 181. The counts of the version-10 procedures without argument and with
an argument record are checked against the protocol's lists; the rows added after version 10
call 3000 + slot, each its own procedure.

usage: program.py <telvo.slots> <telvo.x> [--prog-x F] [--fill-h F --fill-cpp F] [--server F] [--test F]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402
import routines as routines_gen  # noqa: E402
import xdr_tests  # noqa: E402

PROGRAM, VERSION = 351445, 10
NO_ARGUMENT = {
    76, 83, 85, 105, 106, 119, 131, 176, 216, 222, 228, 231, 233, 237, 255, 270, 292, 316, 319, 322,
    324, 325, 327, 328, 335, 336, 346, 350, 353, 356, 381, 384, 406, 408, 413, 418, 423, 424, 434,
    435, 438, 439, 440, 442, 443, 452, 469, 475, 479, 481, 483, 485, 487, 489, 508, 512, 556, 564,
    574, 576, 577, 592, 618, 619, 625, 629, 642, 699, 736, 740, 743, 805, 810, 835, 837, 849, 869,
    906, 908, 911, 912, 914, 917, 919, 926, 933, 1004, 1007, 1039, 1064, 1068, 1221, 1260}
ARGUMENT_RECORD = {
    17, 19, 27, 40, 41, 43, 46, 49, 72, 81, 101, 215, 329, 347, 355, 414, 417, 477, 496, 499, 530,
    531, 534, 555, 614, 722, 727, 750, 870, 1005, 1010, 1026, 1043, 1052, 1061, 1063, 1065}
PROCEDURES = 595
# Procedure names that do not follow "VS_" + method.
NAME_EXCEPTIONS = {750: 'VS_IVMSEARCH2_NEXT'}


class Proc:
    def __init__(self, slot, lib):
        self.num = slot.proc
        self.slot = slot
        self.method = slot.method
        self.name = NAME_EXCEPTIONS.get(self.num, 'VS_' + slot.method.upper())
        self.stub = self.name.lower() + '_%d' % VERSION
        ins = [p for p in slot.params if p.mode not in ('out', 'outval')]
        outs = [p for p in slot.params if p.mode == 'out']
        if not ins:
            self.arg = None
        elif len(ins) == 1:
            self.arg = 'vs_lpstr_t' if ins[0].type == 'LPSTR' else ins[0].type
        else:
            self.arg = 'vs_%s_args_t' % slot.method
            if self.arg not in lib.structs:
                raise idl.IdlError('procedure %d: no argument record %s' % (self.num, self.arg))
        self.ins = ins
        if slot.method == 'tavkn_create':
            self.res = 'vs_tavkn_create_res_t'
        elif not outs or slot.online == 'status':
            self.res = 'vs_bool_res_t'
        elif outs[0].type == 'unsigned int':
            self.res = 'vs_uint_res_t'
        else:
            self.res = outs[0].type[:-2] + '_res_t'
        if self.res not in lib.unions:
            raise idl.IdlError('procedure %d: no result union %s' % (self.num, self.res))

    def key(self):
        return (self.name, self.arg, self.res)


def procedures(ifaces, lib):
    found = {}
    for i in ifaces:
        for s in i.slots:
            if s.proc is None:
                continue
            p = Proc(s, lib)
            if p.num in found and found[p.num].key() != p.key():
                raise idl.IdlError('procedure %d named by two slots that disagree' % p.num)
            found.setdefault(p.num, p)
    procs = [found[n] for n in sorted(found)]
    base = [p for p in procs if p.num < idl.LATER_PROCEDURE_BASE]
    problems = []
    if len(base) != PROCEDURES:
        problems.append('%d procedures, expected %d' % (len(base), PROCEDURES))
    for p in procs:
        if p.num >= idl.LATER_PROCEDURE_BASE and p.num != idl.LATER_PROCEDURE_BASE + p.slot.slot:
            problems.append('procedure %d of slot %d is not 3000 + slot' % (p.num, p.slot.slot))
    no_arg = {p.num for p in base if p.arg is None}
    records = {p.num for p in base if p.arg and p.arg.endswith('_args_t')}
    if no_arg != NO_ARGUMENT:
        problems.append('procedures without argument: %d (expected %d); differ at %s'
                        % (len(no_arg), len(NO_ARGUMENT), sorted(no_arg ^ NO_ARGUMENT)))
    if records != ARGUMENT_RECORD:
        problems.append('procedures with an argument record: %d (expected %d); differ at %s'
                        % (len(records), len(ARGUMENT_RECORD), sorted(records ^ ARGUMENT_RECORD)))
    if problems:
        raise idl.IdlError('; '.join(problems))
    return procs


def ctype(t):
    return 'u_int' if t == 'unsigned int' else t


def write_prog_x(path, procs):
    out = ['/* Generated from telvo.slots by program.py; do not edit. */',
           '/* The remote procedures of the service interface; the types are those of telvo.x. */',
           '%#include <telvoidl/telvo.h>', '',
           'program TELVOPROG {', '\tversion TELVOVERS {']
    for p in procs:
        out.append('\t\t%s %s(%s) = %d;' % (p.res, p.name, p.arg or 'void', p.num))
    out += ['\t} = %d;' % VERSION, '} = %d;' % PROGRAM, '']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


FILL_H = '''// Generated from telvo.x by program.py; do not edit.
// Deterministic values of every type of the type library: the synthetic answers of the
// simulator and what the tests predict of them. Lists and strings are heap blocks that
// xdr_free releases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <telvoidl/telvo.h>

namespace telvofill {

struct Rng {
    std::uint32_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    void bytes(char* p, u_int n) {
        for (u_int i = 0; i < n; ++i) p[i] = static_cast<char>(next());
    }
    char* text() {
        u_int n = next() % 9;
        char* p = static_cast<char*>(std::malloc(n + 1));
        for (u_int i = 0; i < n; ++i) p[i] = static_cast<char>('a' + next() % 26);
        p[n] = 0;
        return p;
    }
};

// The seed of a procedure's answer: its number and the encoded argument.
inline std::uint32_t seed_of(std::uint32_t proc, const char* bytes, std::size_t n) {
    std::uint32_t h = 2166136261u ^ proc;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return h ? h : 1u;
}

void fill_u_int(u_int* v, Rng& r);
'''


def write_fill(h_path, cpp_path, lib):
    protos, bodies, _ = xdr_tests.Gen(lib).run()
    h = [FILL_H]
    h += [p.replace('[[maybe_unused]] ', '') for p in protos if p.startswith('[[maybe_unused]] void fill_')]
    for e in lib.enums:
        h.append('void fill_%s(%s* v, Rng& r);' % (e, e))
    h += ['', '}  // namespace telvofill', '']
    c = ['// Generated from telvo.x by program.py; do not edit.', '#include "telvo_fill.h"', '',
         '#include <cstring>', '', 'namespace telvofill {', '',
         '#pragma GCC diagnostic push', '#pragma GCC diagnostic ignored "-Wunused-function"',
         'namespace {']
    for b in bodies:
        if b.startswith('[[maybe_unused]] const int enum_'):
            c.append(b)
    c.append('template <class T> bool eq_unused(const T*, const T*) { return true; }')
    c.append('}  // namespace')
    for b in bodies:
        if b.startswith('[[maybe_unused]] void fill_'):
            c.append(b.replace('[[maybe_unused]] ', ''))
    c += ['#pragma GCC diagnostic pop', '', 'void fill_u_int(u_int* v, Rng& r) { *v = r.next(); }']
    for e, vals in lib.enums.items():
        c.append('void fill_%s(%s* v, Rng& r) { *v = static_cast<%s>(enum_%s[r.next() %% %d]); }'
                 % (e, e, e, e, len(vals)))
    c += ['', '}  // namespace telvofill', '']
    with open(h_path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(h))
    with open(cpp_path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(c))


def fill_call(t, expr):
    return 'telvofill::fill_%s(%s, r)' % (ctype(t), expr)


# Rows that the offline class serves by hand or that only a running system answers (its clock,
# its address and variant, its files, its live state): the simulator's own function
# telsim::own_<method> serves them.
OWN = ('userid_get', 'timeinfo_get', 'timeinfo_set', 'timeinfo_check', 'codecfile_get_path',
       'codecfile_load', 'quickinfo_get', 'quickinfo2_get', 'quickinfo3_get', 'systeminfo_get', 'systeminfo_set',
       'time_get', 'time_set',
       'fsitemsearch_begin', 'fsitemsearch_next', 'fsitemsearch_end', 'fsiteminfo_get', 'fsiteminfo_set',
       'fsitem_remove', 'fsitem_create', 'fsitem_exists', 'fsitemspecial_get_path', 'fsvolumeinfo_get',
       'file_open', 'file_read', 'file_write', 'file_close', 'releaseinfolist_get', 'backupinfolist_get',
       'maintenancelogsearch_begin', 'maintenancelogsearch_next', 'maintenancelogsearch_end',
       'maintenancelog_create', 'sysrestrictions_get', 'ivmsearch_begin', 'ivmsearch_next2', 'ivmsearch_end',
       'aattsearch_begin', 'aattsearch_next', 'aattsearch_end', 'backup_create', 'backup_remove',
       'backup_prepare_upload', 'backup_get_progressinfo', 'backup_cancel', 'backup_restore', 'sessionperminfo_get',
       'systemdata_save', 'systemdata_clear', 'notification_set', 'release_prepare_upload', 'release_set_active',
       'release_remove', 'awakeivmlist_get', 'awakeivm_create', 'awakeivm_delete',
       # The rows the offline class answers E_NOTIMPL that a running system serves
       # (tests/peers/telsim_older.cpp): older records over their successors' routines, and what
       # only a running system has.
       'ifparlist_get', 'ifpar_get', 'ifpar_set', 'ifpar_create', 'ifpar_delete', 'ifpar_default',
       'ifparlist2_get', 'ifpar2_get', 'ifpar2_set', 'ifpar2_create', 'ifpar2_delete', 'ifpar2_default',
       'geballg_get', 'geballg_set', 'gebzentral_get', 'gebzentral_set',
       'arsarearnrinfolist_get', 'arsarearnr_create', 'arsarearnr_delete',
       'sxxbndlinfoex_default', 'sxxbndlinfoex_get', 'sxxbndlinfoex_set', 'bglist_get', 'tlnhwappl_get',
       'bg_reset3', 'team_reset', 'rnprnrsetcheck_get', 'ivminfo2_get', 'ivminfo2_set', 'ivmpath_get',
       'aattpath_get', 'errormsgdefault_get', 'errormsgseverity_get', 'errormsgseverity_set',
       'errormsgsearch_begin', 'errormsgsearch_next', 'errormsgsearch_end', 'trace', 'el_report')


def in_values(p, lib):
    """The C++ expressions of the procedure's [in] values, in slot order, from the argument a."""
    if p.arg is None:
        return []
    if len(p.ins) == 1:
        return ['*static_cast<%s*>(a)' % ctype(p.arg)]
    return ['static_cast<%s*>(a)->%s' % (p.arg, d.name) for d in lib.structs[p.arg]]


def value_arm(p, lib):
    _, arms = lib.unions[p.res]
    return [d for case, d in arms if case == 1][0]


def routine_call(p, lib, available, by_slot):
    """The C++ function that serves procedure p as the offline class does, or None."""
    s = p.slot
    if s.method in OWN:
        return 'telsim::own_%s' % s.method
    if s.method == 'tavkn_create':
        return None
    if s.offline.startswith(('adapt', 'legacy')):
        return adapt_call(p, lib, available, by_slot)
    if s.offline not in ('value', 'status'):
        return None
    r = available.get('kfgr__vs_' + s.method)
    if r is None:
        return None
    arm = value_arm(p, lib)
    args = in_values(p, lib)
    if arm.kind != 'scalar' or arm.base != r.value or len(args) != len(r.args):
        return None
    return ('[](void* a, %s* out) { (void)a; telsim::from_routine(kfgr__vs_%s(%s), out, &out->%s_u.%s, '
            '&out->%s_u.errorinfo); }' % (p.res, s.method, ', '.join(args), p.res, arm.name, p.res))


def adapt_call(p, lib, available, by_slot):
    """A newer method over the routine of the older one (or an older over the newer one),
    converted both ways with the converters of the offline class. What a converter made stays in the function's own storage
    until the next call, as a routine's result stays in the routine's."""
    s = p.slot
    succ = by_slot[int(s.offline.split()[1])]
    r = available.get('kfgr__vs_' + succ.method)
    if r is None or succ.offline != 'value':
        return None
    vals = in_values(p, lib)
    if len(vals) != len(r.args):
        return None
    res, arm = p.res, value_arm(p, lib)
    if arm.kind != 'scalar':
        return None
    out = 'out->%s_u.%s' % (res, arm.name)
    b = ['[](void* a, %s* out) {' % res, '  (void)a;']
    args = []
    for k, (q, v, t) in enumerate(zip(p.ins, vals, r.args)):
        if q.type == t:
            args.append(v)
            continue
        b += ['  static %s in%d{};' % (t, k), '  telvo::release(&in%d);' % k, '  in%d = %s{};' % (k, t),
              '  if (!telvo::convert(&in%d, &%s)) return telsim::out_of_memory(&out->ok, &out->%s_u.errorinfo);'
              % (k, v, res)]
        args.append('in%d' % k)
    call = 'kfgr__vs_%s(%s)' % (succ.method, ', '.join(args))
    if arm.base == r.value:
        b.append('  telsim::from_routine(%s, out, &%s, &out->%s_u.errorinfo);' % (call, out, res))
        return '\n        '.join(b + ['}'])
    b += ['  const auto got = %s;' % call,
          '  if (!got.ok) {', '    out->ok = 0;', '    out->%s_u.errorinfo = got.errorinfo;' % res, '    return;', '  }']
    import operations  # noqa: E402 (it imports this module)
    ofield, olist = operations.list_field(arm.base, lib)
    if olist is None:
        b += ['  static %s held{};' % arm.base, '  telvo::release(&held);', '  held = %s{};' % arm.base,
              '  const bool whole = telvo::convert(&held, &got.value);', '  %s = held;' % out]
    else:
        nfield, nlist = operations.list_field(r.value, lib)
        oel = lib.typedefs[olist].base
        oacc = '%s.%s.' % (out, ofield) if ofield else out + '.'
        nacc = 'got.value.%s.' % nfield if nfield else 'got.value.'
        for f in lib.structs.get(arm.base, []):
            if f.name != ofield:
                b.append('  %s.%s = got.value.%s;' % (out, f.name, f.name))
        b += ['  static std::vector<%s> elements;' % oel,
              '  for (auto& e : elements) telvo::release(&e);',
              '  const u_int count = %s%s_len;' % (nacc, nlist),
              '  elements.assign(count, %s{});' % oel,
              '  bool whole = true;',
              '  for (u_int k = 0; k < count; ++k) whole = telvo::convert(&elements[k], &%s%s_val[k]) && whole;'
              % (nacc, nlist),
              '  %s%s_len = count;' % (oacc, olist),
              '  %s%s_val = elements.data();' % (oacc, olist)]
    b += ['  if (whole) out->ok = 1;', '  else telsim::out_of_memory(&out->ok, &out->%s_u.errorinfo);' % res, '}']
    return '\n        '.join(b)


def write_server(path, procs, lib, ifaces):
    available = {r.name: r for r in routines_gen.routines(ifaces)}
    by_slot = {s.slot: s for i in ifaces if idl.chain_level(i.name) for s in i.slots}
    out = ['// Generated from telvo.slots by program.py; do not edit.',
           '// The simulator\'s server function of every procedure: the fault switches, then the',
           '// routine of the same method (routines mode) or a synthetic answer.',
           '#include "telsim_core.h"', '#include "telvo_fill.h"', '#include "telvo_prog.h"',
           '#include "kfgr/kfgr.h"', '#include "legacy.h"', '', '#include <vector>', '', 'extern "C" {', '']
    served, later = 0, {}
    for p in procs:
        arg = ctype(p.arg) if p.arg else 'void'
        call = routine_call(p, lib, available, by_slot)
        served += call is not None
        if p.num >= idl.LATER_PROCEDURE_BASE:
            n = next(i.name for i in ifaces if p.slot in i.slots)
            got = later.setdefault(n, [0, 0])
            got[0] += call is not None
            got[1] += 1
        xarg = 'reinterpret_cast<xdrproc_t>(xdr_%s)' % ctype(p.arg) if p.arg else 'nullptr'
        out.append('%s* %s_svc(%s* argp, struct svc_req* rq) {' % (p.res, p.stub, arg))
        out.append('    static %s area;' % p.res)
        out.append('    static bool owned;')
        out.append('    return telsim::serve<%s>(%d, rq, %s, argp, reinterpret_cast<xdrproc_t>(xdr_%s), &area, &owned,'
                   % (p.res, p.num, xarg, p.res))
        out.append('        [](%s* v, telvofill::Rng& r, int arm) { telvofill::fill_%s(v, r, arm); },' % (p.res, p.res))
        # In routines mode a procedure that neither a routine nor the simulator serves is refused
        # as a function the system does not implement, never answered with made-up values.
        if call is None:
            error_arm = [d for case, d in lib.unions[p.res][1] if case == 0]
            call = ('[](void*, %s* out) { telsim::not_served(&out->ok, &out->%s_u.errorinfo); }' % (p.res, p.res)
                    if error_arm and error_arm[0] is not None else '[](void*, %s* out) { out->ok = 0; }' % p.res)
        out.append('        %s);' % call)
        out.append('}')
    out += ['', '}  // extern "C"', '',
            '// Procedures added after version 10, served as the offline class serves them / in all:']
    out += ['//   %s: %d/%d' % (n, got[0], got[1]) for n, got in sorted(later.items())]
    out += ['namespace telsim {', 'unsigned routine_procedures() { return %d; }' % served, '}', '']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


def write_test(path, procs):
    out = ['// Generated from telvo.slots by program.py; do not edit.',
           '// Every procedure once against the synthetic simulator: the argument filled from its',
           '// own seed, the answer predicted from the procedure and the encoded argument.',
           '#include "stub_harness.h"', '#include "telvo_fill.h"', '#include "telvo_prog.h"', '',
           'namespace stub_test {', '',
           'const std::vector<ProcCase>& every_procedure() {',
           '    static const std::vector<ProcCase> cases = {']
    for p in procs:
        if p.arg:
            arg = ctype(p.arg)
            xarg = 'reinterpret_cast<xdrproc_t>(xdr_%s)' % arg
            fill = '[](void* v, telvofill::Rng& r) { telvofill::fill_%s(static_cast<%s*>(v), r); }' % (arg, arg)
            size = 'sizeof(%s)' % arg
        else:
            xarg, fill, size = 'nullptr', 'nullptr', '0'
        out.append('        {%d, "%s", %s, %s, %s, reinterpret_cast<xdrproc_t>(xdr_%s), sizeof(%s),'
                   % (p.num, p.stub, size, xarg, fill, p.res, p.res))
        out.append('         [](void* v, telvofill::Rng& r) { telvofill::fill_%s(static_cast<%s*>(v), r, 1); },'
                   % (p.res, p.res))
        out.append('         [](void* a, CLIENT* c) { return static_cast<void*>(%s(static_cast<%s*>(a), c)); }},'
                   % (p.stub, ctype(p.arg) if p.arg else 'void'))
    out += ['    };', '    return cases;', '}', '', '}  // namespace stub_test', '']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('slots')
    ap.add_argument('idl')
    ap.add_argument('--prog-x')
    ap.add_argument('--fill-h')
    ap.add_argument('--fill-cpp')
    ap.add_argument('--server')
    ap.add_argument('--test')
    a = ap.parse_args()
    lib = idl.parse(a.idl)
    ifaces = idl.parse_slots(a.slots)
    try:
        procs = procedures(ifaces, lib)
    except idl.IdlError as e:
        sys.exit('program.py: %s' % e)
    if a.prog_x:
        write_prog_x(a.prog_x, procs)
    if a.fill_h:
        write_fill(a.fill_h, a.fill_cpp, lib)
    if a.server:
        write_server(a.server, procs, lib, ifaces)
    if a.test:
        write_test(a.test, procs)


if __name__ == '__main__':
    main()
