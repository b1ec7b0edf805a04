#!/usr/bin/env python3
"""Writes the C++ declarations of the service interfaces from the slot table.

Every interface is a pure abstract class; the chain ITelvo to ITelvo15 keeps
every slot in vtable order, reserved slots included (ITelvo14 adds none). The
last slot of each later interface is checked against the protocol's counts. The COM base (HRESULT,
GUID, IUnknown, IEnumString, LPSTR, LPWSTR, ULONG) comes from --com-include
when given; otherwise a small stand-in with the same names is declared.

Before writing, the slot table is checked against telvo.x: every parameter
type is declared there, and every row served by a remote procedure has its
result union and, with several [in] parameters, its argument record.

With --namespace the declarations go into that namespace; --com-namespace
names the namespace of the COM layer's declarations, which the generated
namespace then uses. Every interface also carries its identifier as the
member `iid`, which the COM layer's QueryInterface tables expect.

usage: interfaces.py <telvo.slots> <telvo.x> <types header include> <out header>
                     <out test> [--com-include <header>] [--com-namespace <ns>]
                     [--namespace <ns>]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402

STAND_IN = '''// Stand-in for the COM base; a build with the platform's COM layer names its
// header instead (TELVOIDL_COM_HEADER), which declares the same names.
using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using LPSTR = char*;
using LPWSTR = char16_t*;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IEnumString;
'''

# The session records: each begins with the fields of the one before.
SESSION_FIELDS = [
    ('TELVOSESSION', '// Argument of OpenSession.',
     ['char szHostName[100];', 'std::uint32_t dwTimeout;', 'unsigned int uTelvoVersion;', 'unsigned int uCountry;',
      'unsigned int uLanguage;', 'char szBaseNum[5];']),
    ('TELVOSESSION2', '// Argument of OpenSession2: the fields of TELVOSESSION, then the system type.',
     ['unsigned int uSystemType;']),
    ('TELVOSESSION3', "// Argument of OpenSession3: the fields of TELVOSESSION2, then the system's RPC ports (the port\n"
     "// mapper's and the program's; 0 = found the usual way).",
     ['unsigned int uPortmapperPort;', 'unsigned int uProgramPort;']),
]


def session_records():
    out, fields = [], []
    for name, comment, added in SESSION_FIELDS:
        fields = fields + added
        out.append('%s\nstruct %s {\n%s\n};\n' % (comment, name, '\n'.join('    ' + f for f in fields)))
    return '\n'.join(out) + '\n'


SESSION = session_records() + '''enum TELVOEVENTTYPE : int {
    TELVOEVENT_NONE = 0,
    TELVOEVENT_OPENSESSION = 1,
    TELVOEVENT_CLOSESESSION = 2,
    TELVOEVENT_PRECALL = 3,
    TELVOEVENT_POSTCALL = 4,
};

// What a hook is told about a session or a call.
struct TELVOEVENT {
    TELVOEVENTTYPE eventtype;
    char16_t szFuncName[60];
    std::int32_t bOffline;
    IUnknown* punkTelvo;
    std::uint32_t dwSessionID;
};
'''


CPP_KEYWORDS = {'bool', 'char', 'int', 'long', 'short', 'float', 'double', 'void', 'auto', 'new',
                'delete', 'this', 'class', 'struct', 'union', 'enum', 'template', 'typename',
                'private', 'public', 'protected', 'default', 'switch', 'case', 'export', 'and',
                'or', 'not', 'xor', 'register', 'signed', 'unsigned', 'const', 'static'}


def param_names(params):
    """The table's names where it gives them, else names after the types."""
    names = []
    for p in params:
        if p.name:
            n = p.name
        elif p.mode == 'out':
            n = 'ppRet'
        else:
            stem = {'unsigned int': 'u', 'LPSTR': 'psz'}.get(p.type)
            if stem is None:
                stem = p.type[3:-2] if p.type.startswith('vs_') else p.type.lower()
            n = ('p' + stem[0].upper() + stem[1:]) if p.mode == 'ptr' else stem
        names.append(n)
    given = list(names)
    for i, n in enumerate(given):
        if n in CPP_KEYWORDS:
            names[i] = n + '_'
        if given.count(n) > 1:
            names[i] = '%s%d' % (n, given[:i + 1].count(n))
    return names


def cpp_param(p, name):
    t = p.type
    if p.mode == 'in' and t == 'LPSTR':
        ctype = 'const char*'  # [in] strings are only read
    elif p.mode == 'in' and t == 'LPWSTR':
        ctype = 'const char16_t*'
    elif p.mode == 'in':
        ctype = t
    elif p.mode in ('ptr', 'outval'):
        ctype = t + '*'
    else:
        ctype = t + '**'
    return '%s %s' % (ctype, name)


def guid_init(iid):
    parts = iid.split('-')
    tail = parts[3] + parts[4]
    data4 = ', '.join('0x' + tail[i:i + 2] for i in range(0, 16, 2))
    return '{0x%s, 0x%s, 0x%s, {%s}}' % (parts[0], parts[1], parts[2], data4)


PLATFORM_TYPES = {'unsigned int', 'LPSTR', 'LPWSTR', 'ULONG', 'IUnknown', 'IEnumString',
                  'TELVOSESSION', 'TELVOSESSION2', 'TELVOSESSION3', 'TELVOEVENT'}

# The last vtable index of each interface of the chain from version 10 on (ITelvo14 adds no
# method); a table that ends elsewhere would move every method after it.
LAST_SLOTS = {'ITelvo10': 751, 'ITelvo11': 818, 'ITelvo12': 832, 'ITelvo13': 866, 'ITelvo14': 866,
              'ITelvo15': 893}


def check(ifaces, lib):
    declared = set(lib.enums) | set(lib.typedefs) | set(lib.structs) | set(lib.unions)
    problems = []
    for i in ifaces:
        for s in i.slots:
            for p in s.params:
                if p.type not in PLATFORM_TYPES and p.type not in declared:
                    problems.append('slot %d %s: unknown type %s' % (s.slot, s.method, p.type))
            if s.proc is None:
                continue
            if s.proc >= idl.LATER_PROCEDURE_BASE and s.proc != idl.LATER_PROCEDURE_BASE + s.slot:
                problems.append('slot %d %s: a later row calls procedure 3000 + slot' % (s.slot, s.method))
            outs = [p for p in s.params if p.mode == 'out']
            ins = [p for p in s.params if p.mode != 'out']
            if s.method == 'tavkn_create':
                res = 'vs_tavkn_create_res_t'
            elif not outs or s.online == 'status':
                res = 'vs_bool_res_t'
            elif outs[0].type == 'unsigned int':
                res = 'vs_uint_res_t'
            else:
                res = outs[0].type[:-2] + '_res_t'
            if res not in lib.unions:
                problems.append('slot %d %s: no result union %s' % (s.slot, s.method, res))
            if len(ins) > 1 and 'vs_%s_args_t' % s.method not in lib.structs:
                problems.append('slot %d %s: no argument record' % (s.slot, s.method))
    last = idl.last_slots(ifaces)
    for name, want in LAST_SLOTS.items():
        if last.get(name) != want:
            problems.append('%s ends at slot %s, the protocol at %d' % (name, last.get(name), want))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('slots')
    ap.add_argument('idl')
    ap.add_argument('types_include')
    ap.add_argument('out_header')
    ap.add_argument('out_test')
    ap.add_argument('--com-include', default='')
    ap.add_argument('--com-namespace', default='')
    ap.add_argument('--namespace', default='')
    a = ap.parse_args()
    ifaces = idl.parse_slots(a.slots)
    problems = check(ifaces, idl.parse(a.idl))
    if problems:
        sys.exit('interfaces.py: slot table and telvo.x disagree:\n  ' + '\n  '.join(problems))

    h = ['// Generated from telvo.slots by interfaces.py; do not edit.',
         '// The service interfaces: the chain ITelvo to ITelvo15 and the small interfaces.',
         '#pragma once', '', '#include <cstdint>', '',
         '#include <%s>' % a.types_include]
    if a.com_include:
        h += ['#include <%s>' % a.com_include, '']
    else:
        h += ['', STAND_IN]
    if a.namespace:
        h += ['namespace %s {' % a.namespace, '']
        if a.com_namespace:
            h += ['using namespace %s;' % a.com_namespace, '']
        h += ['using LPSTR = char*;', 'using LPWSTR = char16_t*;', '']
    h.append(SESSION)
    for i in ifaces:
        h.append('inline constexpr IID IID_%s = %s;' % (i.name, guid_init(i.iid)))
    h.append('')
    h.append('// The last vtable index of each interface of the chain.')
    last = idl.last_slots(ifaces)
    for i in ifaces:
        if idl.chain_level(i.name):
            h.append('inline constexpr unsigned kLastSlot_%s = %du;' % (i.name, last[i.name]))
    h.append('')
    for i in ifaces:
        h.append('struct %s : public %s {' % (i.name, i.base))
        h.append('    static constexpr IID iid = IID_%s;' % i.name)
        for s in i.slots:
            if s.method == 'reserved':
                h.append('    virtual HRESULT reserved_%d() = 0;  // slot %d' % (s.slot, s.slot))
                continue
            params = ', '.join(cpp_param(p, n) for p, n in zip(s.params, param_names(s.params)))
            h.append('    virtual HRESULT %s(%s) = 0;  // slot %d' % (s.method, params, s.slot))
        h.append('};')
        h.append('')
    if a.namespace:
        h.append('}  // namespace %s' % a.namespace)
        h.append('')
    with open(a.out_header, 'w', encoding='utf-8') as f:
        f.write('\n'.join(h))

    t = ['// Generated from telvo.slots by interfaces.py; do not edit.',
         '// Checks that every method sits in the vtable slot that the table gives.',
         '#include <telvoidl/telvo_interfaces.h>', '',
         '#include <cstddef>', '#include <cstdint>', '#include <cstring>', '#include <type_traits>', '',
         '#include <gtest/gtest.h>', '',
         'namespace {', '',
         '// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte',
         '// offset of its vtable entry.',
         'template <class M>',
         'std::size_t vtable_slot(M m) {',
         '    struct Rep { std::uintptr_t ptr; std::ptrdiff_t adj; } rep;',
         '    static_assert(sizeof(M) == sizeof(Rep));',
         '    std::memcpy(&rep, &m, sizeof rep);',
         '    return (rep.ptr - 1) / sizeof(void*);',
         '}', '', '}  // namespace', '']
    if a.namespace:
        t += ['using namespace %s;' % a.namespace, '']
    for i in ifaces:
        t.append('TEST(TelvoInterfaces, SlotsOf%s) {' % i.name)
        t.append('    static_assert(std::is_base_of_v<%s, %s>);' % (i.base, i.name))
        t.append('    static_assert(std::is_abstract_v<%s>);' % i.name)
        t.append('    EXPECT_EQ(vtable_slot(&%s::QueryInterface), 0u);' % i.name)
        for s in i.slots:
            m = 'reserved_%d' % s.slot if s.method == 'reserved' else s.method
            t.append('    EXPECT_EQ(vtable_slot(&%s::%s), %du);' % (i.name, m, s.slot))
        t.append('}')
        t.append('')
    # The total count of each later interface: its last method sits where the protocol says,
    # and an interface without methods ends where its base does.
    t.append('TEST(TelvoInterfaces, LastSlotsOfTheChain) {')
    by_name = {i.name: i for i in ifaces}
    for name, want in LAST_SLOTS.items():
        i = by_name[name]
        while not i.slots:
            i = by_name[i.base]
        s = i.slots[-1]
        m = 'reserved_%d' % s.slot if s.method == 'reserved' else s.method
        t.append('    static_assert(kLastSlot_%s == %du);' % (name, want))
        t.append('    EXPECT_EQ(vtable_slot(&%s::%s), kLastSlot_%s);' % (name, m, name))
    t.append('}')
    t.append('')
    with open(a.out_test, 'w', encoding='utf-8') as f:
        f.write('\n'.join(t))


if __name__ == '__main__':
    main()
