#!/usr/bin/env python3
"""Writes the copy routines of the service results into task memory.

For every [out] type T of the slot table: `T* copy_T(const T*)` (copy_uint for an
[out] unsigned int) makes a tree of task-memory blocks with exactly T's layout:
the top block, then one block per counted list, cookie, byte list and string,
recursively for the lists inside list elements. Blocks come from
TelvoTaskMemAlloc; the one exception, the inner langlist blocks of
vs_ivmsearchinfolistinfo2_t, come from CoTaskMemAlloc directly. When an
allocation fails, everything allocated for the copy so far is freed in reverse
order (inner blocks before the block that points to them, the top block last)
and the copy is null. `free_copy_T(T*)` frees a whole copy the same way.

Copies of terminal, fixed-part, radio-port and external-line records and of the
lists and names that the feed table (copy_feeds.tsv) names hand what they carry
to the cache store.

It also writes a test: for every type a filled value is copied, the source is
freed and poisoned, and the copy's XDR encoding must equal the original's; then
each allocation of the copy is made to fail in turn.

usage: copies.py <telvo.x> <telvo.slots> <copy_feeds.tsv> <out header> <out source> <out test>
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'cmake'))
import idl  # noqa: E402
import tablereader  # noqa: E402
import xdr_tests  # noqa: E402

HEAD = '// Generated from api/idl/telvo.x and telvo.slots by api/idl/gen/copies.py; do not edit.'
PRIMS = {'unsigned int', 'int', 'opaque', 'char', 'bool'}
PLAIN_ALLOC = {('vs_ivmsearchinfolistinfo2_t', 'vs_ivminfo2_t')}


class Gen:
    def __init__(self, lib):
        self.lib = lib
        self.memo = {}

    def resolve(self, name):
        """A typedef that only renames another declared type is that type."""
        d = self.lib.typedefs.get(name)
        while d is not None and d.kind == 'scalar' and d.base not in PRIMS:
            name = d.base
            d = self.lib.typedefs.get(name)
        return name

    def has_ptr(self, name):
        name = self.resolve(name)
        if name in PRIMS or name in self.lib.enums:
            return False
        if name in self.memo:
            return self.memo[name]
        self.memo[name] = False
        if name in self.lib.structs:
            r = any(self.decl_has_ptr(d) for d in self.lib.structs[name])
        elif name in self.lib.typedefs:
            r = self.decl_has_ptr(self.lib.typedefs[name])
        else:
            raise idl.IdlError('copies: unknown type ' + name)
        self.memo[name] = r
        return r

    def decl_has_ptr(self, d):
        if d.kind in ('var', 'string'):
            return True
        if d.kind in ('scalar', 'fixed'):
            return d.base not in PRIMS and self.has_ptr(d.base)
        return False

    def ctype(self, base):
        return {'unsigned int': 'u_int', 'opaque': 'char'}.get(base, base)

    # Each field is reached through (dst, src) expressions and, for lists, its len/val names.
    def fields(self, name):
        """(decl, dst accessor, src accessor) of the type's pointer-bearing parts."""
        name = self.resolve(name)
        if name in self.lib.structs:
            return [(d, '.' + d.name, d.name) for d in self.lib.structs[name] if self.decl_has_ptr(d)]
        d = self.lib.typedefs[name]
        if d.kind == 'var':
            return [(d, '', name)]
        if d.kind == 'string':
            return [(d, '', None)]
        raise idl.IdlError('copies: cannot copy typedef ' + name)

    def list_parts(self, expr, acc, d, owner):
        if acc == '':  # typedef list: fields named after the typedef
            return '%s.%s_len' % (expr, owner), '%s.%s_val' % (expr, owner)
        return '%s%s.%s_len' % (expr, acc, d.name), '%s%s.%s_val' % (expr, acc, d.name)

    def emit(self, name, plain_for=None):
        """clear_/deep_/free_ of one pointer-bearing type; plain_for: type whose langlist uses
        the plain allocator."""
        name = self.resolve(name)
        sfx = '_plain' if plain_for else ''
        c, dp, f = [], [], []
        for d, acc, owner in self.fields(name):
            if d.kind == 'string':
                c.append('  d%s = nullptr;' % acc)
                dp.append('  if (s%s) {' % acc)
                dp.append('    d%s = dup_string(s%s);' % (acc, acc))
                dp.append('    if (!d%s) return false;' % acc)
                dp.append('  }')
                f.insert(0, '  CoTaskMemFree(d%s);' % acc)
            elif d.kind == 'var':
                ln_d, vl_d = self.list_parts('d', acc, d, owner)
                ln_s, vl_s = self.list_parts('s', acc, d, owner)
                et = self.ctype(d.base)
                alloc = 'plain_alloc' if plain_for and (d.name == 'langlist' or acc == '') else 'task_alloc'
                c.append('  %s = nullptr;' % vl_d)
                dp.append('  %s = static_cast<%s*>(copy_block(%s, %s, sizeof(%s), %s));'
                          % (vl_d, et, vl_s, ln_s, et, alloc))
                dp.append('  if (!%s) return false;' % vl_d)
                inner = d.base not in PRIMS and self.has_ptr(d.base)
                fr = []
                if inner:
                    eb = self.resolve(d.base)
                    esfx = '_plain' if (name, eb) in PLAIN_ALLOC else ''
                    dp.append('  for (u_int i = 0; i < %s; ++i) clear_%s(%s[i]);' % (ln_d, eb, vl_d))
                    dp.append('  for (u_int i = 0; i < %s; ++i)' % ln_d)
                    dp.append('    if (!deep_%s%s(%s[i], %s[i])) return false;' % (eb, esfx, vl_d, vl_s))
                    fr.append('  if (%s) {' % vl_d)
                    fr.append('    for (u_int i = %s; i-- > 0;) free_%s(%s[i]);' % (ln_d, eb, vl_d))
                    fr.append('    CoTaskMemFree(%s);' % vl_d)
                    fr.append('  }')
                else:
                    fr.append('  CoTaskMemFree(%s);' % vl_d)
                f[0:0] = fr
            elif d.kind == 'scalar':
                b = self.resolve(d.base)
                c.append('  clear_%s(d%s);' % (b, acc))
                fsfx = sfx if d.name == 'langlist' else ''
                dp.append('  if (!deep_%s%s(d%s, s%s)) return false;' % (b, fsfx, acc, acc))
                f.insert(0, '  free_%s(d%s);' % (b, acc))
            elif d.kind == 'fixed':
                b = self.resolve(d.base)
                c.append('  for (auto& e : d%s) clear_%s(e);' % (acc, b))
                dp.append('  for (int i = 0; i < %d; ++i)' % d.size)
                dp.append('    if (!deep_%s(d%s[i], s%s[i])) return false;' % (b, acc, acc))
                f.insert(0, '  for (int i = %d; i-- > 0;) free_%s(d%s[i]);' % (d.size, b, acc))
        out = []
        if not plain_for:
            out.append('[[maybe_unused]] void clear_%s(%s& d) {\n%s\n}' % (name, name, '\n'.join(c)))
            out.append('[[maybe_unused]] void free_%s(%s& d) {\n%s\n}' % (name, name, '\n'.join(f)))
        out.append('[[maybe_unused]] bool deep_%s%s(%s& d, const %s& s) {\n%s\n  return true;\n}'
                   % (name, sfx, name, name, '\n'.join(dp)))
        return out


def out_types(ifaces):
    seen = []
    for i in ifaces:
        for s in i.slots:
            for p in s.params:
                if p.mode == 'out' and p.type != 'IEnumString' and p.type not in seen:
                    seen.append(p.type)
    return seen


def copy_name(t):
    return 'copy_uint' if t == 'unsigned int' else 'copy_' + t


def ctype(t):
    return 'u_int' if t == 'unsigned int' else t


def read_feeds(path):
    return {cells[0]: (cells[1], cells[2]) for cells in tablereader.rows(path, columns=3, strip=True)}


def list_fields(gen, t, expr):
    """(len, val, element type) of the counted lists of t: its own or its fields'."""
    t = gen.resolve(t)
    d = gen.lib.typedefs.get(t)
    if d is not None and d.kind == 'var':
        return [('%s.%s_len' % (expr, t), '%s.%s_val' % (expr, t), d.base)]
    out = []
    for d in gen.lib.structs.get(t, []):
        if d.kind == 'var':
            out.append(('%s.%s_len' % (expr, d.name), '%s.%s_val' % (expr, d.name), d.base))
        elif d.kind == 'scalar' and d.base not in PRIMS:
            b = gen.resolve(d.base)
            bd = gen.lib.typedefs.get(b)
            if bd is not None and bd.kind == 'var':
                out.append(('%s.%s.%s_len' % (expr, d.name, b), '%s.%s.%s_val' % (expr, d.name, b), bd.base))
    return out


def feed_code(gen, t, how, call):
    """(before the top block, after the whole copy) statements for the cache feed of t."""
    lib = gen.lib
    if how == 'record':
        return ['  cache_store().%s(*s);' % call], []
    if how == 'name':  # the record's own name field
        return ['  cache_store().%s(s->name.tlnname);' % call], []
    if how.startswith('elements'):
        elem, _, field = how.partition(':')[2].partition('.')
        for ln, vl, base in list_fields(gen, t, '(*s)'):
            if gen.resolve(base) == elem:
                what = '%s[i]' % vl if not field else '%s[i].%s' % (vl, field)
                return [], ['  for (u_int i = 0; i < %s; ++i) cache_store().%s(%s);' % (ln, call, what)]
        raise idl.IdlError('copy_feeds: %s has no list of %s' % (t, elem))
    if how.startswith('array:'):
        count, arr, field = how[6:].split(',')
        fields = {d.name: d for d in lib.structs[t]}
        size = fields[arr].size
        return ['  for (u_int i = 0; i < s->%s && i < %d; ++i) cache_store().%s(s->%s[i].%s);'
                % (count, size, call, arr, field)], []
    raise idl.IdlError('copy_feeds: unknown feed %s for %s' % (how, t))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('idl')
    ap.add_argument('slots')
    ap.add_argument('feeds')
    ap.add_argument('out_header')
    ap.add_argument('out_source')
    ap.add_argument('out_test')
    a = ap.parse_args()
    lib = idl.parse(a.idl)
    types = out_types(idl.parse_slots(a.slots))
    feeds = read_feeds(a.feeds)
    for t in feeds:
        if t not in types:
            sys.exit('copies.py: feed for %s, which no slot hands out' % t)
    gen = Gen(lib)

    h = [HEAD,
         '// Copies of the service results into task memory. copy_<T> returns the top block of a',
         '// complete copy, or null when an allocation failed (nothing of the copy is left then).',
         '// free_copy_<T> frees a copy, inner blocks first. Types: <telvoidl/telvo.h>.',
         '#pragma once', '', '#include <telvoidl/telvo.h>', '', 'namespace telvo {', '']
    for t in types:
        h.append('%s* %s(const %s* s);' % (ctype(t), copy_name(t), ctype(t)))
        h.append('void free_%s(%s* p);' % (copy_name(t), ctype(t)))
    h += ['', '// Number of copy routines.', 'inline constexpr unsigned kCopyRoutines = %d;' % len(types),
          '', '}  // namespace telvo', '']
    with open(a.out_header, 'w', encoding='utf-8') as f:
        f.write('\n'.join(h))

    # Every pointer-bearing type reached from an out type, inner types first.
    order = []

    def visit(n):
        n = gen.resolve(n)
        if n in order or n in PRIMS or n in lib.enums or not gen.has_ptr(n):
            return
        for d, _, _ in gen.fields(n):
            if d.kind in ('var', 'scalar', 'fixed') and d.base not in PRIMS:
                visit(d.base)
        order.append(n)
    for t in types:
        if t != 'unsigned int':
            visit(t)

    c = [HEAD,
         '#include "telvo_copies.h"', '',
         '#include <cstdint>', '#include <cstring>', '',
         '#include "cache_store.h"',
         '#include "telvo/callframe.h"', '',
         'namespace telvo {', 'namespace {', '',
         'void* task_alloc(size_t size) { return TelvoTaskMemAlloc(size); }',
         '// The langlist blocks of the voice-mail search copy: the plain allocator, no report.',
         'void* plain_alloc(size_t size) { return TaskMemAllocUnreported(size); }', '',
         '// A block holding a byte copy of n elements of `size` bytes (a zero-length block for 0).',
         '// Null when the allocation fails, when the size overflows, or when n elements are',
         '// promised behind a null pointer.',
         'void* copy_block(const void* src, size_t n, size_t size, void* (*alloc)(size_t)) {',
         '  if (n != 0 && (!src || n > SIZE_MAX / size)) return nullptr;',
         '  void* p = alloc(n * size);',
         '  if (p && n != 0) std::memcpy(p, src, n * size);',
         '  return p;',
         '}', '',
         'char* dup_string(const char* s) {',
         '  size_t n = std::strlen(s) + 1;',
         '  char* p = static_cast<char*>(task_alloc(n));',
         '  if (p) std::memcpy(p, s, n);',
         '  return p;',
         '}', '']
    for n in order:
        c += gen.emit(n)
        for top, inner in PLAIN_ALLOC:
            if inner == n:
                # the element's langlist, then the element, both on the plain allocator
                for d, _, _ in gen.fields(n):
                    if d.name == 'langlist' and d.kind == 'scalar':
                        c += gen.emit(d.base, plain_for=top)
                c += gen.emit(n, plain_for=top)
    c += ['', '}  // namespace', '']
    for t in types:
        ct = ctype(t)
        before, after = feed_code(gen, t, *feeds[t]) if t in feeds else ([], [])
        c.append('%s* %s(const %s* s) {' % (ct, copy_name(t), ct))
        c += before
        c.append('  auto* d = static_cast<%s*>(task_alloc(sizeof(%s)));' % (ct, ct))
        c.append('  if (!d) return nullptr;')
        c.append('  std::memcpy(d, s, sizeof(%s));' % ct)
        if t != 'unsigned int' and gen.has_ptr(t):
            r = gen.resolve(t)
            sfx = ''
            c.append('  clear_%s(*d);' % r)
            c.append('  if (!deep_%s%s(*d, *s)) {' % (r, sfx))
            c.append('    free_%s(*d);' % r)
            c.append('    CoTaskMemFree(d);')
            c.append('    return nullptr;')
            c.append('  }')
        c += after
        c.append('  return d;')
        c.append('}')
        c.append('void free_%s(%s* p) {' % (copy_name(t), ct))
        c.append('  if (!p) return;')
        if t != 'unsigned int' and gen.has_ptr(t):
            c.append('  free_%s(*p);' % gen.resolve(t))
        c.append('  CoTaskMemFree(p);')
        c.append('}')
    c += ['', '}  // namespace telvo', '']
    with open(a.out_source, 'w', encoding='utf-8') as f:
        f.write('\n'.join(c))

    write_test(a.out_test, lib, types)


def write_test(path, lib, types):
    protos, bodies, _ = xdr_tests.Gen(lib).run()
    rng = xdr_tests.HEAD[xdr_tests.HEAD.index('// Deterministic generator'):]
    t = [HEAD,
         '// Every copy routine: a filled value copied, its source freed and poisoned, encodes as',
         '// the original did; each allocation of the copy failing in turn leaves nothing behind.',
         '#include <cstdint>', '#include <cstdlib>', '#include <cstring>', '#include <memory>', '#include <vector>', '',
         '#include <gtest/gtest.h>', '',
         '#include "fixture.h"',
         '#include "telvo_copies.h"', '',
         'namespace telvo_test {', 'namespace {', '',
         '#pragma GCC diagnostic push',
         '#pragma GCC diagnostic ignored "-Wunused-function"',
         rng]
    t += protos
    t += bodies
    t += ['#pragma GCC diagnostic pop', '',
          'void fill_uint(u_int* v, Rng& r) { *v = r.next(); }']
    for ty in types:
        if ty in lib.enums:
            t.append('void fill_%s(%s* v, Rng& r) { *v = static_cast<%s>(enum_%s[r.next() %% %d]); }'
                     % (ty, ty, ty, ty, len(lib.enums[ty])))
    t += ['',
          '// What the check needs of a type: its size and its routines, each behind a thunk that takes',
          '// the value as void*, so that one function checks every type (a template a type made this',
          '// test compile for long).',
          'struct Kind {',
          '  std::size_t size;',
          '  bool_t (*proc)(XDR*, void*);',
          '  void (*fill)(void*, Rng&);',
          '  void* (*copy)(const void*);',
          '  void (*free_copy)(void*);',
          '};', '',
          'template <class T, bool_t (*P)(XDR*, T*)>',
          'bool_t proc_of(XDR* x, void* v) {',
          '  return P(x, static_cast<T*>(v));',
          '}',
          'template <class T, void (*F)(T*, Rng&)>',
          'void fill_of(void* v, Rng& r) {',
          '  F(static_cast<T*>(v), r);',
          '}',
          'template <class T, T* (*C)(const T*)>',
          'void* copy_of(const void* v) {',
          '  return C(static_cast<const T*>(v));',
          '}',
          'template <class T, void (*D)(T*)>',
          'void free_of(void* v) {',
          '  D(static_cast<T*>(v));',
          '}',
          'template <class T, bool_t (*P)(XDR*, T*), void (*F)(T*, Rng&), T* (*C)(const T*), void (*D)(T*)>',
          'constexpr Kind kind() {',
          '  return {sizeof(T), proc_of<T, P>, fill_of<T, F>, copy_of<T, C>, free_of<T, D>};',
          '}', '',
          'std::vector<char> encode(const Kind& k, void* v) {',
          '  std::vector<char> wire(xdr_sizeof(reinterpret_cast<xdrproc_t>(k.proc), v) + 4);',
          '  XDR x;',
          '  xdrmem_create(&x, wire.data(), static_cast<u_int>(wire.size()), XDR_ENCODE);',
          '  if (!k.proc(&x, v)) return {};',
          '  wire.resize(xdr_getpos(&x));',
          '  return wire;',
          '}', '',
          '// Copies a filled value and checks the copy; then fails each allocation in turn.',
          'void check_copy(const char* name, const Kind& k, std::uint32_t seed) {',
          '  SCOPED_TRACE(name);',
          '  // Zeroed, as the routines expect of a value they fill.',
          '  std::unique_ptr<void, void (*)(void*)> src(std::calloc(1, k.size), std::free);',
          '  Rng r{seed};',
          '  k.fill(src.get(), r);',
          '  std::vector<char> want = encode(k, src.get());',
          '  ASSERT_FALSE(want.empty());',
          '  telvo::testing::count_task_allocs();',
          '  void* c = k.copy(src.get());',
          '  const size_t blocks = telvo::testing::task_allocs();',
          '  ASSERT_NE(c, nullptr);',
          '  for (size_t n = 0; n < blocks; ++n) {',
          '    telvo::testing::fail_task_alloc_at(n);',
          '    void* failed = k.copy(src.get());',
          '    EXPECT_EQ(failed, nullptr) << "allocation " << n << " of " << blocks;',
          '    k.free_copy(failed);',
          '  }',
          '  telvo::testing::fail_task_alloc_at(SIZE_MAX);',
          '  xdr_free(reinterpret_cast<xdrproc_t>(k.proc), src.get());',
          '  std::memset(src.get(), 0xA5, k.size);',
          '  EXPECT_EQ(encode(k, c), want);',
          '  k.free_copy(c);',
          '}', '',
          '// One row a type, and the name a failure shows: a table and one loop, not a statement a type.',
          'struct Case {',
          '  Kind kind;',
          '  const char* name;',
          '};', '',
          'const Case kCases[] = {']
    for ty in types:
        if ty == 'unsigned int':
            t.append('    {kind<u_int, xdr_u_int, fill_uint, copy_uint, free_copy_uint>(), "unsigned int"},')
        else:
            t.append('    {kind<%s, xdr_%s, fill_%s, copy_%s, free_copy_%s>(), "%s"},' % (ty, ty, ty, ty, ty, ty))
    t += ['};', '',
          '}  // namespace', '',
          'class Copies : public ServerTest {};', '',
          'TEST_F(Copies, EveryResultTypeCopiesWholeAndFailsClean) {',
          '  std::uint32_t seed = 0x2545f491u;',
          '  int count = 0;',
          '  for (const Case& c : kCases) {',
          '    check_copy(c.name, c.kind, seed += 0x61c88647u);',
          '    ++count;',
          '  }']
    t += ['  EXPECT_EQ(count, %d);' % len(types), '}', '', '}  // namespace telvo_test', '']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(t))


if __name__ == '__main__':
    tablereader.main(main)
