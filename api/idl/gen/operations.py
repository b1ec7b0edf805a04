#!/usr/bin/env python3
"""Writes the operations of the service classes from the slot table.

For the chain ITelvo to ITelvo10 it writes:
- <out inc>: the override declarations of every slot, included in the body of
  each class that serves the chain;
- one source per class (<class>=<column> pairs: offline or online column) with
  the definition of every slot whose shape is generated: the fixed answers
  (E_NOTIMPL, S_OK, S_FALSE), reserved slots (E_NOTIMPL), and, until the
  operation pattern is built, every other shape as a placeholder that answers
  E_NOTIMPL through telvo::not_served(slot). Rows of shape `special` are written
  by hand in the class's own source;
- <out test>: a test that calls every generated slot of every class through an
  ITelvo10 pointer (so through the vtable) and checks its answer.

usage: operations.py <telvo.slots> <out inc> <out test> <Class>=<column>=<out cpp>...
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402
from interfaces import cpp_param, param_names  # noqa: E402

FIXED = {'E_NOTIMPL': 'E_NOTIMPL', 'S_OK': 'S_OK', 'S_FALSE': 'S_FALSE'}
HEAD = '// Generated from api/idl/telvo.slots by api/idl/gen/operations.py; do not edit.'


def chain_slots(ifaces):
    out = []
    for i in ifaces:
        if i.name == 'ITelvo' or (i.name.startswith('ITelvo') and i.name[6:].isdigit()):
            out.extend(i.slots)
    return out


def method_name(s):
    return 'reserved_%d' % s.slot if s.method == 'reserved' else s.method


def signature(s, qualifier=''):
    params = ', '.join(cpp_param(p, n) for p, n in zip(s.params, param_names(s.params)))
    return 'HRESULT %s%s(%s)' % (qualifier, method_name(s), params)


def shape_of(s, column):
    return getattr(s, column)


def body(s, column):
    shape = shape_of(s, column)
    if s.method == 'reserved':
        return 'return E_NOTIMPL;'
    if shape in FIXED:
        return 'return %s;' % FIXED[shape]
    return 'return not_served(%d);' % s.slot


def expected(s, column):
    """What the test expects: the fixed answer, else the placeholder's (slot recorded)."""
    shape = shape_of(s, column)
    if s.method == 'reserved':
        return 'E_NOTIMPL', False
    if shape in FIXED:
        return FIXED[shape], False
    return 'E_NOTIMPL', True


def zero_arg(p):
    if p.mode == 'in':
        if p.type == 'unsigned int':
            return '0u'
        if p.type in ('LPSTR', 'LPWSTR'):
            return 'nullptr'
        return '%s{}' % p.type
    return 'nullptr'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('slots')
    ap.add_argument('out_inc')
    ap.add_argument('out_test')
    ap.add_argument('classes', nargs='+')
    a = ap.parse_args()
    slots = chain_slots(idl.parse_slots(a.slots))
    classes = []
    for c in a.classes:
        name, column, path = c.split('=', 2)
        if column not in ('offline', 'online'):
            sys.exit('operations.py: unknown column ' + column)
        classes.append((name, column, path))

    inc = [HEAD,
           '// The slots of the chain ITelvo to ITelvo10, declared inside each class that serves it.',
           '// Included in a class body; no include guard on purpose.']
    for s in slots:
        inc.append('%s override;  // slot %d' % (signature(s), s.slot))
    inc.append('')
    with open(a.out_inc, 'w', encoding='utf-8') as f:
        f.write('\n'.join(inc))

    for name, column, path in classes:
        c = [HEAD,
             '// Slots of %s whose answer is generated: fixed answers, reserved slots and the' % name,
             '// placeholders of the operations not yet built. Session methods are written by hand.',
             '#include "telvo_classes.h"', '',
             'namespace telvo {', '']
        for s in slots:
            if shape_of(s, column) == 'special' and s.method != 'reserved':
                continue
            # Parameters are not read: leave them unnamed so that nothing warns.
            params = ', '.join(cpp_param(p, '').rstrip() for p in s.params)
            sig = 'HRESULT %s::%s(%s)' % (name, method_name(s), params)
            c.append('%s { %s }' % (sig, body(s, column)))
        c += ['', '}  // namespace telvo', '']
        with open(path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(c))

    t = [HEAD,
         '// Calls every generated slot of every class through an ITelvo10 pointer and checks the',
         '// answer: the fixed answer of its shape, or E_NOTIMPL from the placeholder of that very',
         '// slot (so a method that landed in the wrong vtable entry is caught).',
         '#include <gtest/gtest.h>', '',
         '#include "fixture.h"',
         '#include "telvo_classes.h"', '',
         'namespace telvo_test {', '',
         'class Vtable : public ServerTest {};', '']
    for name, column, _ in classes:
        t.append('TEST_F(Vtable, EverySlotOf%s) {' % name)
        t.append('  ComPtr<ITelvo10> p;')
        t.append('  ASSERT_EQ(%s::create_instance(nullptr, ITelvo10::iid, p.put_void()), S_OK);' % name)
        t.append('  ITelvo10* const i = p.get();')
        t.append('  size_t calls = 0;')
        t.append('  auto check = [&calls](HRESULT hr, HRESULT want, unsigned slot, bool placeholder) {')
        t.append('    ++calls;')
        t.append('    EXPECT_EQ(hr, want) << "slot " << slot;')
        t.append('    if (placeholder) {\n      EXPECT_EQ(telvo::testing::last_not_served(), slot);\n    }')
        t.append('    telvo::testing::clear_not_served();')
        t.append('  };')
        n = 0
        for s in slots:
            if shape_of(s, column) == 'special' and s.method != 'reserved':
                continue
            want, placeholder = expected(s, column)
            args = ', '.join(zero_arg(p) for p in s.params)
            t.append('  check(i->%s(%s), %s, %du, %s);' % (method_name(s), args, want, s.slot,
                                                         'true' if placeholder else 'false'))
            n += 1
        t.append('  EXPECT_EQ(calls, %du);' % n)
        t.append('}')
        t.append('')
    t += ['}  // namespace telvo_test', '']
    with open(a.out_test, 'w', encoding='utf-8') as f:
        f.write('\n'.join(t))


if __name__ == '__main__':
    main()
