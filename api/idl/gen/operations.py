#!/usr/bin/env python3
"""Writes the operations of the service classes from the slot table.

For the chain ITelvo to ITelvo15 it writes:
- <out inc>: the override declarations of every slot, included in the body of
  each class that serves the chain;
- one source per class (<class>=<column> pairs: offline or online column) with
  the definition of every slot whose shape is generated: the fixed answers
  (E_NOTIMPL, S_OK, S_FALSE), reserved slots (E_NOTIMPL), and, until the
  operation pattern is built, every other shape as a placeholder that answers
  E_NOTIMPL through telvo::not_served(slot). Rows of shape `special` are written
  by hand in the class's own source;
- <out test>: a test that calls every generated slot of every class through an
  ITelvo15 pointer (so through the vtable) and checks its answer, and the served level of
  each class against its QueryInterface;
- with --served <header>: the served level of each class: the highest N such that no row of
  ITelvo11 .. ITelvoN is unserved in that class (a fixed E_NOTIMPL, a placeholder), where a
  row marked `E_NOTIMPL as <slot>` counts as served when that version-10 slot is a fixed
  E_NOTIMPL of the class as well. QueryInterface answers the later interfaces up to it.

`adapt <slot>` rows serve a newer method over an older one of the same object, converting
with the converters of api/server/legacy.h like the legacy rows do the other way round.

With --feeds <copy_feeds.tsv>, a legacy or adapt row whose answer and whose successor's answer
both feed the cache makes the copy of its converted answer under telvo::HeldFeeds: the
successor's copy fed the cache already, so that the record is stored once, as the other class
stores it.

`older <slot>` rows are served like `legacy <slot>` by the classes of interface versions 1 to 4,
whose clients still call the older method, and answer E_NOTIMPL in the later classes.

Value and status rows become the operations proper: offline, hooks around the routine
kfgr__vs_<method>, an error block through ReportKfgrError, the value copied into task memory;
online, hooks around the client stub on the session's connection, RpcErrorText for a failed
call, the error block reported, the value copied and the decoded result freed exactly once.
A null pointer parameter is refused with E_POINTER before anything happens; an online call
without a connection fails with E_FAIL and an error object and never reaches the stub. The
departures of single rows come from <telvo.ops>.

usage: operations.py <telvo.slots> <telvo.x> <telvo.ops> <out inc> <out test> [--served <header>]
                     [--feeds <copy_feeds.tsv>] <Class>=<column>=<out cpp>...
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idl  # noqa: E402
from interfaces import cpp_param, param_names  # noqa: E402
import program  # noqa: E402
from copies import copy_name, read_feeds  # noqa: E402

FIXED = {'E_NOTIMPL': 'E_NOTIMPL', 'S_OK': 'S_OK', 'S_FALSE': 'S_FALSE'}
HEAD = '// Generated from api/idl/telvo.slots by api/idl/gen/operations.py; do not edit.'
CLSID = {'offline': 'CLSID_Telvo10Offline', 'online': 'CLSID_Telvo10Online'}


def chain_slots(ifaces):
    out = []
    for i in ifaces:
        if idl.chain_level(i.name):
            out.extend(i.slots)
    return out


def method_name(s):
    return 'reserved_%d' % s.slot if s.method == 'reserved' else s.method


def signature(s, qualifier=''):
    params = ', '.join(cpp_param(p, n) for p, n in zip(s.params, param_names(s.params)))
    return 'HRESULT %s%s(%s)' % (qualifier, method_name(s), params)


def read_ops(path):
    """slot -> {column: departure}."""
    ops = {}
    for line in open(path, encoding='utf-8'):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        cells = [c.strip() for c in line.split('|')]
        if len(cells) != 3 or cells[1] not in ('offline', 'online', 'both'):
            raise idl.IdlError('telvo.ops: bad row: ' + line)
        cols = ('offline', 'online') if cells[1] == 'both' else (cells[1],)
        for c in cols:
            ops.setdefault(int(cells[0]), {})[c] = cells[2]
    return ops


class Op:
    """What one class does in one slot."""

    def __init__(self, s, column, ops, lib):
        self.s = s
        self.column = column
        self.shape = getattr(s, column)
        self.unserved_as = idl.unserved_as(self.shape)
        if self.unserved_as is not None:
            self.shape = 'E_NOTIMPL'
        dep = ops.get(s.slot, {}).get(column)
        if dep == 'hand':
            self.shape = 'special'
        elif dep in FIXED:
            self.shape = dep
        elif dep and dep.startswith('forward'):
            self.shape = 'forward'
            head, _, rest = dep.partition('(')
            self.target = int(head.split()[1])
            self.forward_args = [a.strip() for a in rest.rstrip(')').split(',')]
        elif dep:
            raise idl.IdlError('telvo.ops: slot %d: unknown departure %s' % (s.slot, dep))
        elif self.shape.startswith('forward'):
            raise idl.IdlError('slot %d: forward row without its arguments in telvo.ops' % s.slot)
        if s.method == 'reserved':
            self.shape = 'reserved'
        self.names = ['a%d' % (i + 1) if p.mode != 'out' else 'ppRet' for i, p in enumerate(s.params)]
        self.ins = [(p, n) for p, n in zip(s.params, self.names) if p.mode != 'out']
        self.out = next((p for p in s.params if p.mode == 'out'), None)
        # Parameters that must not be null; a nullable pointer stands for a zero value.
        self.pointers = [n for p, n in zip(s.params, self.names)
                         if (p.mode in ('ptr', 'out') and not p.nullable) or p.type == 'LPSTR']
        if self.shape in ('value', 'status') and column == 'online':
            self.proc = program.Proc(s, lib)
        self.call_name = ('kfgr__vs_' + s.method) if column == 'offline' else None
        if column == 'online' and self.shape in ('value', 'status'):
            self.call_name = self.proc.stub

    def generated(self):
        return self.shape != 'special'

    def params(self, named):
        return ', '.join(cpp_param(p, n if named else '').rstrip() for p, n in zip(self.s.params, self.names))

    def body(self, cls):
        sh = self.shape
        if sh == 'reserved':
            return ['  return E_NOTIMPL;']
        if sh in FIXED:
            return ['  return %s;' % FIXED[sh]]
        if sh == 'forward':
            args = []
            for a in self.forward_args:
                if a == '$out':
                    args.append('ppRet')
                elif a.startswith('$'):
                    args.append(self.names[int(a[1:]) - 1])
                else:
                    args.append(a)
            return ['  return %s(%s);' % (method_name_of_slot[self.target], ', '.join(args))]
        if sh.startswith('legacy') or sh.startswith('adapt'):
            return legacy_body(self, int(sh.split()[1]))
        if sh.startswith('older'):
            return ['  if (version_ > 4) return E_NOTIMPL;'] + legacy_body(self, int(sh.split()[1]))
        if sh not in ('value', 'status'):
            return ['  return not_served(%d);' % self.s.slot]
        b = []
        if self.pointers:
            b.append('  if (%s) return E_POINTER;' % ' || '.join('!' + n for n in self.pointers))
        b.append('  static constexpr char kName[] = "%s";' % self.call_name)
        if self.column == 'offline':
            b += self.offline_body()
        else:
            b += self.online_body()
        return b

    def offline_body(self):
        args = ', '.join(deref(p, n) for p, n in self.ins)
        b = ['  NotifyHooks(TELVOEVENT_PRECALL, kName);',
             '  const auto r = kfgr__vs_%s(%s);' % (self.s.method, args),
             '  NotifyHooks(TELVOEVENT_POSTCALL, kName);',
             '  if (!r.ok) return ReportKfgrError(class_id(), kName, &r.errorinfo);']
        if self.shape == 'status':
            b.append('  return r.value ? S_OK : S_FALSE;')
        else:
            b.append('  *ppRet = %s(&r.value);' % copy_name(self.out.type))
            b.append('  return *ppRet ? S_OK : E_FAIL;')
        return b

    def online_body(self):
        p = self.proc
        b = []
        # A status row that declares an [out] value hands out none: null, never garbage.
        if self.shape == 'status' and self.out is not None:
            b.append('  *ppRet = nullptr;')
        b.append('  CLIENT* const clnt = client();')
        b.append('  if (!clnt) return ReportNotConnected(kName);')
        if not self.ins:
            argp = 'nullptr'
        elif len(self.ins) == 1:
            q, n = self.ins[0]
            if q.type == 'LPSTR':
                b.append('  vs_lpstr_t arg = const_cast<char*>(%s);' % n)
                argp = '&arg'
            elif q.mode == 'ptr' and q.nullable:
                b.append('  %s arg = %s;' % (q.type, deref(q, n)))
                argp = '&arg'
            elif q.mode == 'ptr':
                argp = n
            else:
                argp = '&' + n
        else:
            vals = []
            for q, n in self.ins:
                if q.type == 'LPSTR':
                    vals.append('const_cast<char*>(%s)' % n)
                else:
                    vals.append(deref(q, n))
            b.append('  %s args{%s};' % (p.arg, ', '.join(vals)))
            argp = '&args'
        b += ['  NotifyHooks(TELVOEVENT_PRECALL, kName);',
              '  %s* const res = %s(%s, clnt);' % (p.res, p.stub, argp),
              '  NotifyHooks(TELVOEVENT_POSTCALL, kName);',
              '  if (!res) return RpcErrorText(kName, clnt);',
              '  const xdrproc_t xdr = reinterpret_cast<xdrproc_t>(xdr_%s);' % p.res,
              '  if (!res->ok) {',
              '    const HRESULT hr = ReportKfgrError(class_id(), kName, &res->%s_u.errorinfo);' % p.res,
              '    FreeRpcResult(clnt, xdr, res);',
              '    return hr;',
              '  }']
        if self.shape == 'status':
            b += ['  const bool yes = res->%s_u.value != 0;' % p.res,
                  '  FreeRpcResult(clnt, xdr, res);',
                  '  return yes ? S_OK : S_FALSE;']
        else:
            b += ['  *ppRet = %s(&res->%s_u.value);' % (copy_name(self.out.type), p.res),
                  '  FreeRpcResult(clnt, xdr, res);',
                  '  return *ppRet ? S_OK : E_FAIL;']
        return b


def deref(p, n):
    """The value an [in] parameter passes on: a pointer's target, zero for a null nullable one."""
    if p.mode != 'ptr':
        return n
    if p.nullable:
        return '(%s ? *%s : %s{})' % (n, n, p.type)
    return '*' + n


def is_unserved(op):
    """A row the class does not serve: a fixed E_NOTIMPL or a placeholder."""
    return op.shape == 'E_NOTIMPL' or op.shape not in (
        'value', 'status', 'forward', 'special', 'reserved', 'S_OK', 'S_FALSE') and not (
        op.shape.startswith('legacy') or op.shape.startswith('adapt'))


def served_level(ifaces, column, ops, lib):
    """(level, first unserved row of the next interface or None) of one class."""
    by_slot = {s.slot: s for i in ifaces if idl.chain_level(i.name) for s in i.slots}
    level, blocker = 10, None
    for i in ifaces:
        n = idl.chain_level(i.name)
        if not n or n <= 10:
            continue
        for s in i.slots:
            op = Op(s, column, ops, lib)
            if op.unserved_as is not None and op.shape == 'E_NOTIMPL':
                pred = Op(by_slot[op.unserved_as], column, ops, lib)
                if pred.shape != 'E_NOTIMPL' or pred.unserved_as is not None or op.unserved_as > 751:
                    raise idl.IdlError('slot %d: E_NOTIMPL as %d, but the %s class serves slot %d'
                                       % (s.slot, op.unserved_as, column, op.unserved_as))
                continue
            if is_unserved(op):
                return level, (i.name, s)
        level = n
    return level, blocker


method_name_of_slot = {}
slot_by_number = {}
LIB = None
# The result types whose copies feed the cache (--feeds).
FED = set()
# Adapters that answer a failed allocation with E_OUTOFMEMORY rather than E_FAIL.
OUT_OF_MEMORY = {4, 100, 442, 446, 644, 645}
# Adapters whose own conversion can fail for want of memory with that code as well.
CONVERT_OUT_OF_MEMORY = {642, 644, 645}


def list_field(t, lib=None):
    """(field name or None, list typedef) of a list type or of a record holding one list."""
    lib = lib or LIB
    d = lib.typedefs.get(t)
    if d is not None and d.kind == 'var':
        return None, t
    fields = lib.structs.get(t, [])
    if not any(f.name == 'cookie' for f in fields):
        return None, None  # a plain record: converted as a whole
    for f in fields:
        fd = lib.typedefs.get(f.base)
        if f.kind == 'scalar' and fd is not None and fd.kind == 'var' and f.base != 'vs_cookie_t':
            return f.name, f.base
    return None, None


def legacy_body(op, target, call_prefix=''):
    """An older method served by its successor on the same object through the converters.
    call_prefix names the object the successor is called on (empty: this object)."""
    s = op.s
    succ = slot_by_number[target]
    b = []
    if op.pointers:
        b.append('  if (%s) return E_POINTER;' % ' || '.join('!' + n for n in op.pointers))
    succ_ins = [p for p in succ.params if p.mode != 'out']
    succ_out = next((p for p in succ.params if p.mode == 'out'), None)
    if len(succ_ins) != len(op.ins):
        raise idl.IdlError('slot %d: successor %d takes other [in] values' % (s.slot, target))
    conv_fail = 'E_OUTOFMEMORY' if s.slot in CONVERT_OUT_OF_MEMORY else 'E_FAIL'
    oom = 'E_OUTOFMEMORY' if s.slot in OUT_OF_MEMORY else 'E_FAIL'
    args, locals_ = [], []
    for (p, n), q in zip(op.ins, succ_ins):
        if p.type == q.type:
            args.append(n)
            continue
        local = 'in_' + n
        src = n if p.mode == 'ptr' else '&' + n
        b.append('  %s %s{};' % (q.type, local))
        b.append('  if (!convert(&%s, %s)) {' % (local, src))
        b.append('    release(&%s);' % local)
        b.append('    return %s;' % conv_fail)
        b.append('  }')
        locals_.append(local)
        args.append(('&' + local) if q.mode == 'ptr' else local)
    cleanup = ['  release(&%s);' % l for l in locals_]
    if op.out is None and succ_out is not None:
        # A status method over one that answers a flag: S_OK when it answered true.
        if succ_out.type != 'vs_bool_t':
            raise idl.IdlError('slot %d: a status row over a successor that answers %s' % (s.slot, succ_out.type))
        b.append('  vs_bool_t* done = nullptr;')
        b.append('  const HRESULT hr = %s%s(%s);' % (call_prefix, succ.method, ', '.join(args + ['&done'])))
        b += cleanup
        b.append('  if (FAILED(hr)) return hr;')
        b.append('  const bool yes = done && *done;')
        b.append('  free_copy_vs_bool_t(done);')
        b.append('  return yes ? S_OK : S_FALSE;')
        return b
    if op.out is None or op.out.type == succ_out.type:
        b.append('  const HRESULT hr = %s%s(%s);' % (call_prefix, succ.method, ', '.join(args + ['ppRet'])))
        return b + cleanup + ['  return hr;']
    old, new = op.out.type, succ_out.type
    b.append('  %s* got = nullptr;' % new)
    b.append('  const HRESULT hr = %s%s(%s);' % (call_prefix, succ.method, ', '.join(args + ['&got'])))
    b += cleanup
    b.append('  if (FAILED(hr)) return hr;')
    b.append('  %s old{};' % old)
    ofield, olist = list_field(old)
    if olist is None:
        # One record.
        b.append('  const bool whole = convert(&old, got);')
    else:
        nfield, nlist = list_field(new)
        oel = LIB.typedefs[olist].base
        oacc = ('old.%s.' % ofield) if ofield else 'old.'
        nacc = ('got->%s.' % nfield) if nfield else 'got->'
        for f in LIB.structs.get(old, []):
            if f.name != ofield:
                b.append('  old.%s = got->%s;  // taken over for the copy' % (f.name, f.name))
        b.append('  const u_int count = %s%s_len;' % (nacc, nlist))
        b.append('  std::vector<%s> elements(count);' % oel)
        b.append('  bool whole = true;')
        b.append('  for (u_int k = 0; k < count; ++k) whole = convert(&elements[k], &%s%s_val[k]) && whole;' % (nacc, nlist))
        b.append('  %s%s_len = count;' % (oacc, olist))
        b.append('  %s%s_val = elements.data();' % (oacc, olist))
    if old in FED and new in FED:
        b.append('  %s* const made = whole ? [&] {' % old)
        b.append('    const HeldFeeds held;  // %s fed the cache with this record' % copy_name(new))
        b.append('    return %s(&old);' % copy_name(old))
        b.append('  }() : nullptr;')
    else:
        b.append('  %s* const made = whole ? %s(&old) : nullptr;' % (old, copy_name(old)))
    if olist is None:
        b.append('  release(&old);')
    else:
        b.append('  for (auto& e : elements) release(&e);')
    b.append('  free_copy_%s(got);' % new)
    b.append('  *ppRet = made;')
    b.append('  return made ? hr : (whole ? %s : %s);' % (oom, conv_fail))
    return b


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
    ap.add_argument('idl')
    ap.add_argument('ops')
    ap.add_argument('out_inc')
    ap.add_argument('out_test')
    ap.add_argument('--served')
    ap.add_argument('--feeds')
    ap.add_argument('classes', nargs='+')
    a = ap.parse_args()
    if a.feeds:
        FED.update(read_feeds(a.feeds))
    ifaces = idl.parse_slots(a.slots)
    slots = chain_slots(ifaces)
    lib = idl.parse(a.idl)
    ops = read_ops(a.ops)
    global LIB
    LIB = lib
    for s in slots:
        method_name_of_slot[s.slot] = method_name(s)
        slot_by_number[s.slot] = s
    classes = []
    for c in a.classes:
        name, column, path = c.split('=', 2)
        if column not in ('offline', 'online'):
            sys.exit('operations.py: unknown column ' + column)
        classes.append((name, column, path))

    inc = [HEAD,
           '// The slots of the chain ITelvo to ITelvo15, declared inside each class that serves it.',
           '// Included in a class body; no include guard on purpose.']
    for s in slots:
        inc.append('%s override;  // slot %d' % (signature(s), s.slot))
    inc.append('')
    with open(a.out_inc, 'w', encoding='utf-8') as f:
        f.write('\n'.join(inc))

    for name, column, path in classes:
        c = [HEAD,
             '// The operations of %s: every slot but the session methods and the rows' % name,
             '// written by hand (api/idl/telvo.ops).',
             '#include <vector>', '',
             '#include "cache_store.h"',
             '#include "legacy.h"',
             '#include "operations.h"', '',
             'namespace telvo {', '']
        for s in slots:
            op = Op(s, column, ops, lib)
            if not op.generated():
                continue
            simple = op.shape in FIXED or op.shape == 'reserved'
            c.append('HRESULT %s::%s(%s) {' % (name, method_name(s), op.params(not simple)))
            c += op.body(name)
            c.append('}')
        c += ['', '}  // namespace telvo', '']
        with open(path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(c))

    levels = {}
    for name, column, _ in classes:
        try:
            levels[name] = served_level(ifaces, column, ops, lib)
        except idl.IdlError as e:
            sys.exit('operations.py: %s' % e)
    if a.served:
        h = [HEAD,
             '// The served level of each class: QueryInterface answers ITelvo11 .. ITelvo<level> only',
             '// (no row of those interfaces is unserved in the class).',
             '#pragma once', '', 'namespace telvo {', '']
        for name, (level, blocker) in levels.items():
            if blocker:
                h.append('// %s: %s slot %d %s is not served yet.' % (name, blocker[0], blocker[1].slot,
                                                                   method_name(blocker[1])))
            h.append('inline constexpr unsigned kServedLevel_%s = %du;' % (name, level))
        h += ['', '}  // namespace telvo', '']
        with open(a.served, 'w', encoding='utf-8') as f:
            f.write('\n'.join(h))

    write_test(a.out_test, slots, classes, ops, lib, ifaces, levels)


def write_test(path, slots, classes, ops, lib, ifaces, levels):
    t = [HEAD,
         '// Calls every generated slot of every class through an ITelvo15 pointer (so through the',
         '// vtable) with null pointers and no session: fixed answers as their row gives them,',
         '// placeholders noting their own slot (a method in the wrong vtable entry is caught),',
         '// operations with a pointer parameter refusing the call with E_POINTER before any hook,',
         '// and online operations without one failing for want of a connection.',
         '#include <gtest/gtest.h>', '',
         '#include "fixture.h"',
         '#include "operations_fixture.h"',
         '#include "telvo_classes.h"', '',
         'namespace telvo_test {', '',
         '// Every slot is reached through the ITelvo15 vtable of the object, whatever interfaces',
         '// its QueryInterface answers (the classes implement the whole chain).',
         'class Vtable : public OperationsTest {',
         ' protected:',
         '  template <class C>',
         '  ITelvo15* chain_of() {',
         '    if (!held_) {',
         '      EXPECT_EQ(C::create_instance(nullptr, ITelvo10::iid, held_.put_void()), S_OK);',
         '    }',
         '    return static_cast<ITelvo15*>(held_.get());',
         '  }',
         '  ComPtr<ITelvo10> held_;',
         '};', '']
    for name, column, _ in classes:
        t.append('TEST_F(Vtable, EverySlotOf%s) {' % name)
        t.append('  ITelvo15* const i = chain_of<%s>();' % name)
        t.append('  ASSERT_NE(i, nullptr);')
        t.append('  size_t calls = 0;')
        t.append('  auto check = [&](HRESULT hr, HRESULT want, unsigned slot, bool placeholder) {')
        t.append('    ++calls;')
        t.append('    EXPECT_EQ(hr, want) << "slot " << slot;')
        t.append('    if (placeholder) {\n      EXPECT_EQ(telvo::testing::last_not_served(), slot);\n    }')
        t.append('    EXPECT_TRUE(hook_calls().empty()) << "slot " << slot;')
        t.append('    hook_calls().clear();')
        t.append('    telvo::testing::clear_not_served();')
        t.append('  };')
        n = 0
        for s in slots:
            op = Op(s, column, ops, lib)
            if not op.generated():
                continue
            if op.shape in ('reserved',) or op.shape in FIXED or op.shape.startswith('older'):
                want, placeholder = FIXED.get(op.shape, 'E_NOTIMPL'), False
            elif op.shape in ('value', 'status'):
                if op.pointers:
                    want, placeholder = 'E_POINTER', False
                elif column == 'online':
                    want, placeholder = 'E_FAIL', False
                else:
                    continue  # reaches its routine: covered with a session open
            elif op.shape == 'forward' or op.shape.startswith('legacy') or op.shape.startswith('adapt'):
                if not op.pointers:
                    continue  # reaches its successor: covered by the operations tests
                want, placeholder = 'E_POINTER', False
            else:
                want, placeholder = 'E_NOTIMPL', True
            args = ', '.join(zero_arg(p) for p in s.params)
            t.append('  check(i->%s(%s), %s, %du, %s);' % (method_name(s), args, want, s.slot,
                                                         'true' if placeholder else 'false'))
            n += 1
        t.append('  EXPECT_EQ(calls, %du);' % n)
        t.append('}')
        t.append('')
    # The served level against the table: the class answers the later interfaces up to its
    # level and no further, and the row that holds it back is really unserved.
    by_name = {i.name: i for i in ifaces}
    for name, column, _ in classes:
        level, blocker = levels[name]
        t.append('TEST_F(Vtable, ServedLevelOf%s) {' % name)
        t.append('  ComPtr<IUnknown> p;')
        t.append('  ASSERT_EQ(%s::create_instance(nullptr, IUnknown::iid, p.put_void()), S_OK);' % name)
        for n in range(11, 16):
            iname = 'ITelvo%d' % n
            want = 'S_OK' if n <= level else 'E_NOINTERFACE'
            t.append('  {')
            t.append('    void* q = reinterpret_cast<void*>(1);')
            t.append('    EXPECT_EQ(p->QueryInterface(%s::iid, &q), %s) << "%s";' % (iname, want, iname))
            t.append('    if (q == nullptr) {' if want != 'S_OK' else '    if (q != nullptr) {')
            if want == 'S_OK':
                t.append('      static_cast<%s*>(q)->Release();' % iname)
            else:
                t.append('      SUCCEED();')
            t.append('    } else {')
            t.append('      ADD_FAILURE() << "%s: out pointer %s";' % (iname, 'not set' if want == 'S_OK' else 'not cleared'))
            t.append('    }')
            t.append('  }')
        if blocker:
            iname, s = blocker
            args = ', '.join(zero_arg(q) for q in s.params)
            t.append('  // %s stops at %d: slot %d of %s is not served.' % (name, level, s.slot, iname))
            t.append('  EXPECT_EQ(chain_of<%s>()->%s(%s), E_NOTIMPL);' % (name, method_name(s), args))
        t.append('}')
        t.append('')
    t += ['}  // namespace telvo_test', '']
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(t))


if __name__ == '__main__':
    main()
