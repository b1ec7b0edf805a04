#!/usr/bin/env python3
"""Writes the contract of the configuration routines from the slot table.

Every slot that the offline class serves with a value or status operation calls
one routine kfgr__vs_<method>. Three files are written:

- the header kfgr/kfgr_vs.h that declares each such routine in the library's
  form: kfgr_result_t<T> by value, the [in] values by value in slot order (a
  pointer parameter contributes the value it points to; T is the [out] type,
  vs_bool_t for a status slot);
- the fallbacks: a weak definition of every routine that answers ok 0 with
  catalogue code 35 ("The function is not implemented."); the library's own
  definition of a routine replaces it at link time;
- a test that counts the routines built (those whose definition is not the
  fallback) and checks that every other one answers code 35.

usage: routines.py <telvo.slots> <out header> <out fallbacks> <out test>
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402

NOT_IMPLEMENTED = 35

KEYWORDS = {'bool', 'char', 'int', 'long', 'short', 'float', 'double', 'void', 'auto', 'new',
            'delete', 'this', 'class', 'struct', 'union', 'enum', 'template', 'typename',
            'default', 'switch', 'case', 'export', 'and', 'or', 'not', 'xor', 'register',
            'signed', 'unsigned', 'const', 'static'}


class Routine:
    def __init__(self, slot):
        self.slot = slot.slot
        self.method = slot.method
        self.name = 'kfgr__vs_' + slot.method
        self.shape = slot.offline
        ins = [p for p in slot.params if p.mode != 'out']
        outs = [p for p in slot.params if p.mode == 'out']
        if slot.offline == 'value' and len(outs) != 1:
            raise idl.IdlError('slot %d %s: a value slot needs one [out] value' % (slot.slot, slot.method))
        if slot.offline == 'status' and outs:
            raise idl.IdlError('slot %d %s: a status slot has no [out] value' % (slot.slot, slot.method))
        self.value = outs[0].type if outs else 'vs_bool_t'
        for p in ins:
            if p.type in ('LPSTR', 'LPWSTR'):
                raise idl.IdlError('slot %d %s: string parameters are not passed to routines'
                                   % (slot.slot, slot.method))
        self.args = [p.type for p in ins]
        self.names = arg_names(self.args)

    def params(self, named=True):
        if named:
            return ', '.join('%s %s' % (t, n) for t, n in zip(self.args, self.names))
        return ', '.join(self.args)

    def result(self):
        return 'kfgr_result_t<%s>' % self.value


def arg_names(types):
    names = []
    for t in types:
        if t == 'unsigned int':
            n = 'value'
        elif t.endswith('_arg_t') or t.endswith('_args_t'):
            n = 'arg'
        elif t.endswith('filter_t'):
            n = 'filter'
        else:
            n = t[3:-2] if t.startswith('vs_') and t.endswith('_t') else t
        names.append(n + '_' if n in KEYWORDS else n)
    given = list(names)
    for i, n in enumerate(given):
        if given.count(n) > 1:
            names[i] = '%s%d' % (n, given[:i + 1].count(n))
    return names


def routines(ifaces):
    out = []
    seen = set()
    for i in ifaces:
        for s in i.slots:
            if s.offline not in ('value', 'status'):
                continue
            r = Routine(s)
            if r.name in seen:
                raise idl.IdlError('slot %d: routine %s named twice' % (s.slot, r.name))
            seen.add(r.name)
            out.append(r)
    return out


HEADER_TOP = '''// Generated from api/idl/telvo.slots by api/idl/gen/routines.py; do not edit.
//
// The configuration routines that the offline service class calls: one declaration for every
// slot whose offline shape is a value or a status operation, in slot order. A routine takes the
// slot's [in] values by value, in the slot's order (a parameter the slot passes by pointer is
// passed as the value it points to), and returns kfgr_result_t<T> by value, where T is the
// slot's [out] type, or vs_bool_t for a status slot.
//
// To implement a routine, define it in its family's folder under config/routines with exactly
// the signature below (include "kfgr/kfgr.h"); the argument and result types are the records of
// the service type library, declared in <telvoidl/telvo.h>, which is generated from
// api/idl/telvo.x (look a type up there). The library compiles with -Werror=missing-declarations,
// so a definition whose parameters drift from this header does not build.
//
// A routine not yet built is served by a weak stand-in (kfgr_vs_fallbacks.cpp, generated into
// the build tree with this header) that answers ok 0 with catalogue code 35, "The function is
// not implemented."; the library's own definition replaces it at link time. kfgr_tests prints
// how many routines are built ("kfgr routines implemented: N/M").
#pragma once

#include "kfgr/kfgr.h"
'''


def write_header(path, rs):
    h = [HEADER_TOP]
    h.append('// %d routines.' % len(rs))
    for r in rs:
        h.append('%s %s(%s);  // slot %d, %s' % (r.result(), r.name, r.params(), r.slot, r.shape))
    h.append('')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(h))


def fallback_name(r):
    return 'kfgr_vs_fallback_' + r.method


def write_fallbacks(path, rs):
    c = ['// Generated from api/idl/telvo.slots by api/idl/gen/routines.py; do not edit.',
         '// Weak stand-ins for the routines not yet built: each answers ok 0 with catalogue code',
         '// %d ("The function is not implemented."). A routine defined in the library replaces its' % NOT_IMPLEMENTED,
         '// stand-in at link time; the stand-in stays reachable under its own name, so that a test',
         '// can tell which routines are built.',
         '#include "kfgr/kfgr_vs.h"', '',
         'namespace {',
         'template <class T>',
         'kfgr_result_t<T> not_built() {',
         '  kfgr_result_t<T> r;',
         '  kfgr_status_set_error(r, %d);' % NOT_IMPLEMENTED,
         '  return r;',
         '}',
         '}  // namespace', '',
         '// The stand-ins carry C names so that the weak routines can alias them.',
         'extern "C" {']
    for r in rs:
        c.append('%s %s(%s);' % (r.result(), fallback_name(r), r.params(False)))
    c.append('')
    for r in rs:
        c.append('%s %s(%s) { return not_built<%s>(); }' % (r.result(), fallback_name(r),
                                                            r.params(False), r.value))
    c.append('}')
    c.append('')
    for r in rs:
        c.append('%s %s(%s) __attribute__((weak, alias("%s")));' % (r.result(), r.name,
                                                                 r.params(False), fallback_name(r)))
    c.append('')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(c))


def write_test(path, rs):
    t = ['// Generated from api/idl/telvo.slots by api/idl/gen/routines.py; do not edit.',
         '// Counts the routines that the library builds and checks that every other one answers',
         '// code %d through its stand-in.' % NOT_IMPLEMENTED,
         '#include <cstdio>', '#include <string>', '#include <vector>', '',
         '#include <gtest/gtest.h>', '',
         '#include "kfgr/kfgr_vs.h"', '',
         'extern "C" {']
    for r in rs:
        t.append('%s %s(%s);' % (r.result(), fallback_name(r), r.params(False)))
    t += ['}', '',
          'namespace {', '',
          'struct Routine {',
          '  const char* name;',
          '  void (*routine)();',
          '  void (*fallback)();',
          '  kfgr_status_t (*call)();  // calls the routine with zeroed arguments',
          '};', '',
          'template <class F>',
          'void (*address(F* f))() { return reinterpret_cast<void (*)()>(f); }', '',
          'const std::vector<Routine>& table() {',
          '  static const std::vector<Routine> t = {']
    for r in rs:
        zero = ', '.join('%s{}' % ('unsigned' if a == 'unsigned int' else a) for a in r.args)
        t.append('      {"%s", address(&%s), address(&%s), [] { return kfgr_status_t(%s(%s)); }},'
                 % (r.name, r.name, fallback_name(r), r.name, zero))
    t += ['  };',
          '  return t;',
          '}', '',
          '}  // namespace', '',
          'TEST(KfgrContract, RoutinesBuiltAndStandIns) {',
          '  size_t built = 0;',
          '  for (const Routine& r : table()) {',
          '    if (r.routine != r.fallback) {',
          '      ++built;',
          '      continue;',
          '    }',
          '    // Only a stand-in is called: it touches neither its arguments nor the database.',
          '    kfgr_status_t st = r.call();',
          '    EXPECT_EQ(st.ok, 0u) << r.name;',
          '    EXPECT_EQ(st.errorinfo.code, %du) << r.name;' % NOT_IMPLEMENTED,
          '  }',
          '  std::printf("kfgr routines implemented: %zu/%zu\\n", built, table().size());',
          '  RecordProperty("routines_built", static_cast<int>(built));',
          '  EXPECT_EQ(table().size(), %du);' % len(rs),
          '}', '',
          '// The routines the library is known to build must not be counted as stand-ins.',
          'TEST(KfgrContract, KnownRoutinesAreBuilt) {',
          '  for (const char* name : {"kfgr__vs_eginfo2_get", "kfgr__vs_egsearch_begin",',
          '                           "kfgr__vs_fpsearch_end", "kfgr__vs_xltgsearch_end"}) {',
          '    bool found = false;',
          '    for (const Routine& r : table()) {',
          '      if (std::string(r.name) != name) continue;',
          '      found = true;',
          '      EXPECT_NE(r.routine, r.fallback) << name;',
          '    }',
          '    EXPECT_TRUE(found) << name;',
          '  }',
          '}', '']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(t))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('slots')
    ap.add_argument('out_header')
    ap.add_argument('out_fallbacks')
    ap.add_argument('out_test')
    a = ap.parse_args()
    try:
        rs = routines(idl.parse_slots(a.slots))
    except idl.IdlError as e:
        sys.exit('routines.py: %s' % e)
    os.makedirs(os.path.dirname(a.out_header), exist_ok=True)
    write_header(a.out_header, rs)
    write_fallbacks(a.out_fallbacks, rs)
    write_test(a.out_test, rs)


if __name__ == '__main__':
    main()
