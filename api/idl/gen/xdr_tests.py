#!/usr/bin/env python3
"""Writes the round-trip test of every type of telvo.x and the list of result unions.

The test fills one instance of each struct, typedef and result union (both
arms) with deterministic pseudo-random contents, encodes it, decodes it into a
fresh value, compares the two field by field and compares the re-encoded bytes.

usage: xdr_tests.py <telvo.x> <out test.cpp> <out results.inc>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402

PRIM = {'unsigned int': 'u_int', 'int': 'int', 'opaque': 'char', 'char': 'char'}
LIST_CAP = 3  # elements per generated list


class Gen:
    def __init__(self, lib):
        self.lib = lib

    def ctype(self, base):
        return PRIM.get(base, base)

    def len_val(self, expr, owner, d, typedef):
        if typedef:
            return '%s->%s_len' % (expr, owner), '%s->%s_val' % (expr, owner)
        return '%s.%s_len' % (expr, d.name), '%s.%s_val' % (expr, d.name)

    # ---- fill
    def fill_scalar(self, base, expr, out, ind):
        lib = self.lib
        if base in ('unsigned int', 'int'):
            out.append('%s%s = (%s)r.next();' % (ind, expr, self.ctype(base)))
        elif base in lib.enums:
            out.append('%s%s = (%s)enum_%s[r.next() %% %d];' % (ind, expr, base, base, len(lib.enums[base])))
        elif lib.is_array_typedef(base):
            out.append('%sfill_%s(%s, r);' % (ind, base, expr))
        else:
            out.append('%sfill_%s(&%s, r);' % (ind, base, expr))

    def fill_decl(self, d, expr, out, ind, owner=None):
        """expr: the field lvalue (struct field) or the pointer v (typedef body)."""
        typedef = owner is not None
        lv = '(*%s)' % expr if typedef else expr
        if d.kind == 'scalar':
            self.fill_scalar(d.base, lv, out, ind)
        elif d.kind == 'bool':
            out.append('%s%s = (bool_t)(r.next() & 1);' % (ind, lv))
        elif d.kind == 'string':
            out.append('%s%s = r.text();' % (ind, lv))
        elif d.kind == 'fixed':
            arr = expr if typedef else expr
            if d.base in ('opaque', 'char'):
                out.append('%sr.bytes(%s, %d);' % (ind, arr, d.size))
            else:
                out.append('%sfor (int i%d = 0; i%d < %d; ++i%d) {' % (ind, len(ind), len(ind), d.size, len(ind)))
                self.fill_scalar(d.base, '%s[i%d]' % (arr, len(ind)), out, ind + '    ')
                out.append('%s}' % ind)
        elif d.kind == 'var':
            ln, vl = self.len_val(expr, owner, d, typedef)
            et = self.ctype(d.base)
            out.append('%s%s = r.next() %% %d;' % (ind, ln, min(LIST_CAP, d.size) + 1))
            out.append('%s%s = %s ? (%s*)calloc(%s, sizeof(%s)) : nullptr;' % (ind, vl, ln, et, ln, et))
            if d.base in ('opaque', 'char'):
                out.append('%sr.bytes(%s, %s);' % (ind, vl, ln))
            else:
                i = 'i%d' % len(ind)
                out.append('%sfor (u_int %s = 0; %s < %s; ++%s) {' % (ind, i, i, ln, i))
                self.fill_scalar(d.base, '%s[%s]' % (vl, i), out, ind + '    ')
                out.append('%s}' % ind)
        else:
            raise idl.IdlError('fill: ' + repr(d))

    # ---- equality
    def eq_scalar(self, base, a, b, out, ind):
        lib = self.lib
        if base in ('unsigned int', 'int') or base in lib.enums:
            out.append('%sif (%s != %s) return false;' % (ind, a, b))
        elif lib.is_array_typedef(base):
            out.append('%sif (!eq_%s(%s, %s)) return false;' % (ind, base, a, b))
        else:
            out.append('%sif (!eq_%s(&%s, &%s)) return false;' % (ind, base, a, b))

    def eq_decl(self, d, ea, eb, out, ind, owner=None):
        typedef = owner is not None
        la = '(*%s)' % ea if typedef else ea
        lb = '(*%s)' % eb if typedef else eb
        if d.kind == 'scalar':
            self.eq_scalar(d.base, la, lb, out, ind)
        elif d.kind == 'bool':
            out.append('%sif (%s != %s) return false;' % (ind, la, lb))
        elif d.kind == 'string':
            out.append('%sif (std::strcmp(%s, %s) != 0) return false;' % (ind, la, lb))
        elif d.kind == 'fixed':
            if d.base in ('opaque', 'char'):
                out.append('%sif (std::memcmp(%s, %s, %d) != 0) return false;' % (ind, ea, eb, d.size))
            else:
                i = 'i%d' % len(ind)
                out.append('%sfor (int %s = 0; %s < %d; ++%s) {' % (ind, i, i, d.size, i))
                self.eq_scalar(d.base, '%s[%s]' % (ea, i), '%s[%s]' % (eb, i), out, ind + '    ')
                out.append('%s}' % ind)
        elif d.kind == 'var':
            lna, vla = self.len_val(ea, owner, d, typedef)
            lnb, vlb = self.len_val(eb, owner, d, typedef)
            out.append('%sif (%s != %s) return false;' % (ind, lna, lnb))
            if d.base in ('opaque', 'char'):
                out.append('%sif (%s && std::memcmp(%s, %s, %s) != 0) return false;' % (ind, lna, vla, vlb, lna))
            else:
                i = 'i%d' % len(ind)
                out.append('%sfor (u_int %s = 0; %s < %s; ++%s) {' % (ind, i, i, lna, i))
                self.eq_scalar(d.base, '%s[%s]' % (vla, i), '%s[%s]' % (vlb, i), out, ind + '    ')
                out.append('%s}' % ind)
        else:
            raise idl.IdlError('eq: ' + repr(d))

    def run(self):
        lib = self.lib
        protos, bodies, cases = [], [], []
        for kind, name in lib.order:
            if kind == 'enum':
                vals = ', '.join(str(v) for _, v in lib.enums[name])
                # An enum that no record uses has a table that nothing reads.
                bodies.append('[[maybe_unused]] const int enum_%s[] = {%s};' % (name, vals))
                continue
            f, e = [], []
            if kind == 'typedef':
                d = lib.typedefs[name]
                if d.kind == 'fixed':
                    sig_f = 'void fill_%s(%s v, Rng& r)' % (name, name)
                    sig_e = 'bool eq_%s(const %s a, const %s b)' % (name, name, name)
                    self.fill_decl(d, 'v', f, '    ', owner=name)
                    self.eq_decl(d, 'a', 'b', e, '    ', owner=name)
                    # element-wise: drop the (*v) forms the helpers produce for scalars
                else:
                    sig_f = 'void fill_%s(%s* v, Rng& r)' % (name, name)
                    sig_e = 'bool eq_%s(const %s* a, const %s* b)' % (name, name, name)
                    self.fill_decl(d, 'v', f, '    ', owner=name)
                    self.eq_decl(d, 'a', 'b', e, '    ', owner=name)
                    cases.append((name, None))
            elif kind == 'struct':
                sig_f = 'void fill_%s(%s* v, Rng& r)' % (name, name)
                sig_e = 'bool eq_%s(const %s* a, const %s* b)' % (name, name, name)
                for d in lib.structs[name]:
                    self.fill_decl(d, 'v->' + d.name, f, '    ')
                    self.eq_decl(d, 'a->' + d.name, 'b->' + d.name, e, '    ')
                cases.append((name, None))
            else:
                disc, arms = lib.unions[name]
                sig_f = 'void fill_%s(%s* v, Rng& r, int arm)' % (name, name)
                sig_e = 'bool eq_%s(const %s* a, const %s* b)' % (name, name, name)
                f.append('    v->%s = arm;' % disc.name)
                e.append('    if (a->%s != b->%s) return false;' % (disc.name, disc.name))
                e.append('    switch (a->%s) {' % disc.name)
                for case, d in arms:
                    f.append('    if (arm == %d) {' % case)
                    e.append('    case %d:' % case)
                    if d is not None:
                        ua = 'v->%s_u.%s' % (name, d.name)
                        self.fill_decl(d, ua, f, '        ')
                        self.eq_decl(d, 'a->%s_u.%s' % (name, d.name), 'b->%s_u.%s' % (name, d.name), e, '        ')
                    f.append('    }')
                    e.append('        break;')
                    cases.append((name, case))
                e.append('    default:')
                e.append('        return false;')
                e.append('    }')
            sig_f = '[[maybe_unused]] ' + sig_f
            sig_e = '[[maybe_unused]] ' + sig_e
            protos.append(sig_f + ';')
            protos.append(sig_e + ';')
            if not f:
                f.append('    (void)v;')
            f.insert(0, '    (void)r;')
            bodies.append(sig_f + ' {\n' + '\n'.join(f) + '\n}')
            bodies.append(sig_e + ' {\n' + '\n'.join(e) + '\n    return true;\n}')
        return protos, bodies, cases


HEAD = '''// Generated from telvo.x by xdr_tests.py; do not edit.
// Round trip of one instance of every type of the type library.
#include <telvoidl/telvo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Deterministic generator, so that a failure repeats.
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

'''

TAIL = '''
// What the round trip needs of a type: its size and its routines, each behind a thunk that takes
// the value as void*, so that one function checks every type (a template a type made this test's
// compile the longest of the build).
struct Kind {
    std::size_t size;
    bool_t (*proc)(XDR*, void*);
    void (*fill)(void*, Rng&);
    bool (*eq)(const void*, const void*);
};

template <class T, bool_t (*P)(XDR*, T*)>
bool_t proc_of(XDR* x, void* v) {
    return P(x, static_cast<T*>(v));
}
template <class T, void (*F)(T*, Rng&)>
void fill_of(void* v, Rng& r) {
    F(static_cast<T*>(v), r);
}
template <class T, bool (*E)(const T*, const T*)>
bool eq_of(const void* a, const void* b) {
    return E(static_cast<const T*>(a), static_cast<const T*>(b));
}
template <class T, bool_t (*P)(XDR*, T*), void (*F)(T*, Rng&), bool (*E)(const T*, const T*)>
constexpr Kind kind() {
    return {sizeof(T), proc_of<T, P>, fill_of<T, F>, eq_of<T, E>};
}

using Value = std::unique_ptr<void, void (*)(void*)>;

::testing::AssertionResult round_trip(const Kind& k, std::uint32_t seed) {
    auto generic = reinterpret_cast<xdrproc_t>(k.proc);
    // Zeroed, as the routines expect of a value they decode into.
    Value a(std::calloc(1, k.size), std::free), b(std::calloc(1, k.size), std::free);
    Rng r{seed};
    k.fill(a.get(), r);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    u_long size = xdr_sizeof(generic, a.get());
    std::vector<char> wire(size + 4), again(size + 4);
    XDR x;
    xdrmem_create(&x, wire.data(), static_cast<u_int>(wire.size()), XDR_ENCODE);
    if (!k.proc(&x, a.get()) || xdr_getpos(&x) != size) {
        result = ::testing::AssertionFailure() << "encoding failed";
    } else {
        xdrmem_create(&x, wire.data(), static_cast<u_int>(size), XDR_DECODE);
        if (!k.proc(&x, b.get()) || xdr_getpos(&x) != size) {
            result = ::testing::AssertionFailure() << "decoding failed";
        } else if (!k.eq(a.get(), b.get())) {
            result = ::testing::AssertionFailure() << "decoded value differs";
        } else {
            xdrmem_create(&x, again.data(), static_cast<u_int>(again.size()), XDR_ENCODE);
            if (!k.proc(&x, b.get()) || xdr_getpos(&x) != size ||
                std::memcmp(wire.data(), again.data(), size) != 0)
                result = ::testing::AssertionFailure() << "re-encoding differs";
        }
    }
    xdr_free(generic, a.get());
    xdr_free(generic, b.get());
    return result;
}

// One row a type (a result union once per arm), and the name a failure shows: a table and one
// loop, not a statement a type, so that the test compiles as small functions.
struct Case {
    Kind kind;
    const char* name;
};

const Case kCases[] = {
'''

TEST_BODY = '''};

}  // namespace

TEST(TelvoXdrRoundTrip, EveryType) {
    std::uint32_t seed = 0x9e3779b9u;
    int count = 0;
    for (const Case& c : kCases) {
        EXPECT_TRUE(round_trip(c.kind, seed += 0x61c88647u)) << c.name;
        ++count;
    }
'''


def main():
    lib = idl.parse(sys.argv[1])
    protos, bodies, cases = Gen(lib).run()
    out = [HEAD]
    out += protos
    out.append('')
    out += bodies
    wrappers = []
    for name, case in cases:
        if case is not None:
            wrappers.append('void fill_%s_%d(%s* v, Rng& r) { fill_%s(v, r, %d); }' % (name, case, name, name, case))
    out += wrappers
    out.append(TAIL)
    for name, case in cases:
        fill = 'fill_%s' % name if case is None else 'fill_%s_%d' % (name, case)
        label = name if case is None else '%s (ok %d)' % (name, case)
        out.append('    {kind<%s, xdr_%s, %s, eq_%s>(), "%s"},' % (name, name, fill, name, label))
    out.append(TEST_BODY)
    out.append('    EXPECT_EQ(count, %d);' % len(cases))
    out.append('}')
    with open(sys.argv[2], 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')
    with open(sys.argv[3], 'w', encoding='utf-8') as f:
        f.write('/* Generated from telvo.x by xdr_tests.py; do not edit. */\n')
        for name in lib.unions:
            f.write('TELVO_RESULT(%s)\n' % name)


if __name__ == '__main__':
    main()
