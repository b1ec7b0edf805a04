"""Reader of the type library source (telvo.x) and of the slot table (telvo.slots).

Only the part of the rpcgen language that the type library uses is accepted:
constants, enumerations, typedefs, structs and the result unions. Anything
else is an error, so that the generators never silently skip a declaration.
"""
import re
from collections import OrderedDict


class IdlError(Exception):
    pass


class Decl:
    """One declarator: a struct field, the body of a typedef or a union arm.

    kind: scalar, bool, fixed (base[n]), var (base<bound>), string<bound>
    base: 'unsigned int', 'int', 'opaque', 'char' or a declared type name.
    """

    def __init__(self, kind, base, name, size=None):
        self.kind, self.base, self.name, self.size = kind, base, name, size

    def __repr__(self):
        return 'Decl(%s, %s, %s, %s)' % (self.kind, self.base, self.name, self.size)


class Library:
    def __init__(self):
        self.consts = OrderedDict()
        self.enums = OrderedDict()     # name -> [(enumerator, value)]
        self.typedefs = OrderedDict()  # name -> Decl
        self.structs = OrderedDict()   # name -> [Decl]
        self.unions = OrderedDict()    # name -> (discriminant Decl, [(case, Decl or None)])
        self.order = []                # (kind, name) in declaration order

    def value(self, text):
        text = text.strip()
        if re.fullmatch(r'-?\d+', text):
            return int(text)
        if text in self.consts:
            return self.consts[text]
        raise IdlError('unknown constant ' + text)

    def is_array_typedef(self, name):
        d = self.typedefs.get(name)
        return d is not None and d.kind == 'fixed'


_DECL = re.compile(r'^(?:(unsigned int|int|bool|opaque|char|string|\w+)\s+)(\w+)\s*(?:\[(\w+)\]|<(\w*)>)?$')


def _decl(lib, text):
    text = ' '.join(text.split())
    m = _DECL.match(text)
    if not m:
        raise IdlError('cannot read declaration: ' + text)
    base, name, fixed, var = m.groups()
    if base == 'bool':
        if fixed or var is not None:
            raise IdlError('bool arrays are not used: ' + text)
        return Decl('bool', 'bool', name)
    if base == 'string':
        if var is None or not var:
            raise IdlError('string without bound: ' + text)
        return Decl('string', 'char', name, lib.value(var))
    if fixed:
        return Decl('fixed', base, name, lib.value(fixed))
    if var is not None:
        if not var:
            raise IdlError('list without bound: ' + text)
        return Decl('var', base, name, lib.value(var))
    if base in ('opaque', 'char'):
        raise IdlError('opaque or char needs a length: ' + text)
    return Decl('scalar', base, name)


def parse(path):
    src = open(path, encoding='utf-8').read()
    src = re.sub(r'/\*.*?\*/', ' ', src, flags=re.S)
    lib = Library()
    pos = 0
    token = re.compile(r'\s*(const|enum|typedef|struct|union)\b', re.S)
    while True:
        m = token.match(src, pos)
        if not m:
            if src[pos:].strip():
                raise IdlError('unexpected text: ' + src[pos:pos + 60])
            break
        kw = m.group(1)
        end = src.index(';', m.end()) if kw in ('const', 'typedef') else src.index('};', m.end()) + 1
        body = src[m.end():end]
        pos = end + 1
        if kw == 'const':
            name, val = [x.strip() for x in body.split('=')]
            lib.consts[name] = lib.value(val)
        elif kw == 'typedef':
            d = _decl(lib, body)
            lib.typedefs[d.name] = d
            lib.order.append(('typedef', d.name))
        elif kw == 'enum':
            name, items = re.match(r'\s*(\w+)\s*\{(.*)\}\s*$', body, re.S).groups()
            vals = []
            for item in items.split(','):
                if item.strip():
                    n, v = [x.strip() for x in item.split('=')]
                    vals.append((n, lib.value(v)))
            lib.enums[name] = vals
            lib.order.append(('enum', name))
        elif kw == 'struct':
            name, items = re.match(r'\s*(\w+)\s*\{(.*)\}\s*$', body, re.S).groups()
            lib.structs[name] = [_decl(lib, x) for x in items.split(';') if x.strip()]
            lib.order.append(('struct', name))
        else:
            m2 = re.match(r'\s*(\w+)\s+switch\s*\(([^)]*)\)\s*\{(.*)\}\s*$', body, re.S)
            if not m2:
                raise IdlError('cannot read union: ' + body[:60])
            name, disc, items = m2.groups()
            arms = []
            for case, arm in re.findall(r'case\s+(-?\w+)\s*:\s*([^;]*);', items):
                arms.append((lib.value(case), None if arm.strip() == 'void' else _decl(lib, arm)))
            if re.search(r'\bdefault\s*:', items):
                raise IdlError('result unions have no default arm: ' + name)
            lib.unions[name] = (_decl(lib, disc), arms)
            lib.order.append(('union', name))
    _check(lib)
    return lib


def _check(lib):
    known = set(lib.enums) | set(lib.typedefs) | set(lib.structs) | set(lib.unions)
    prims = {'unsigned int', 'int', 'opaque', 'char', 'bool'}

    def check(d, where):
        if d.base not in prims and d.base not in known:
            raise IdlError('%s: unknown type %s' % (where, d.base))
    for n, d in lib.typedefs.items():
        check(d, n)
    for n, fields in lib.structs.items():
        for d in fields:
            check(d, n)
    for n, (disc, arms) in lib.unions.items():
        for _, d in arms:
            if d:
                check(d, n)


class Slot:
    def __init__(self, slot, method, params, offline, online, proc):
        self.slot, self.method, self.params = slot, method, params
        self.offline, self.online, self.proc = offline, online, proc


class Param:
    """mode: in (by value), ptr, out (task-memory copy), outval (plain [out] pointer).

    nullable: a ptr parameter that may be null, standing for a zero value (ptr0 in the table).
    """

    def __init__(self, mode, type_, name=None, nullable=False):
        self.mode, self.type, self.name, self.nullable = mode, type_, name, nullable


class Interface:
    def __init__(self, name, iid, base):
        self.name, self.iid, self.base, self.slots = name, iid, base, []


def chain_level(name):
    """The version of an interface of the chain ITelvo .. ITelvo15, else None."""
    if name == 'ITelvo':
        return 1
    if name.startswith('ITelvo') and name[6:].isdigit():
        return int(name[6:])
    return None


def unserved_as(shape):
    """The predecessor slot of an `E_NOTIMPL as <slot>` shape, else None."""
    m = re.fullmatch(r'E_NOTIMPL as (\d+)', shape)
    return int(m.group(1)) if m else None


# Procedures of the rows added after version 10: 3000 + slot.
LATER_PROCEDURE_BASE = 3000


def _param(text):
    text = text.strip()
    name = None
    if ':' in text:
        name, text = [x.strip() for x in text.split(':', 1)]
    m = re.match(r'^(ptr0|ptr|out|outval)\s+(.+)$', text)
    if m:
        if m.group(1) == 'ptr0':
            return Param('ptr', m.group(2).strip(), name, nullable=True)
        return Param(m.group(1), m.group(2).strip(), name)
    return Param('in', text.strip(), name)


def parse_slots(path):
    ifaces = []
    cur = None
    for n, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        m = re.match(r'^interface (\w+) \{([0-9A-F-]{36})\} (\w+)$', line)
        if m:
            cur = Interface(*m.groups())
            ifaces.append(cur)
            continue
        cells = [c.strip() for c in line.split('|')]
        if len(cells) != 6 or cur is None:
            raise IdlError('%s:%d: cannot read slot row' % (path, n))
        params = [] if cells[2] == '-' else [_param(p) for p in cells[2].split(',')]
        cur.slots.append(Slot(int(cells[0]), cells[1], params, cells[3], cells[4],
                              None if cells[5] == '-' else int(cells[5])))
    for i in ifaces:
        nums = [s.slot for s in i.slots]
        first = nums[0] if nums else 3
        if nums != list(range(first, first + len(nums))):
            raise IdlError('%s: slots are not consecutive' % i.name)
    # The chain: each interface continues the slots of the one it derives from.
    last = {'IUnknown': 2}
    for i in ifaces:
        if i.base not in last:
            raise IdlError('%s: base %s is not declared before it' % (i.name, i.base))
        if i.slots and i.slots[0].slot != last[i.base] + 1:
            raise IdlError('%s: first slot %d does not follow %s' % (i.name, i.slots[0].slot, i.base))
        last[i.name] = i.slots[-1].slot if i.slots else last[i.base]
    return ifaces


def last_slots(ifaces):
    """Interface name -> the vtable index of its last method (its base's when it adds none)."""
    last = {'IUnknown': 2}
    for i in ifaces:
        last[i.name] = i.slots[-1].slot if i.slots else last[i.base]
    del last['IUnknown']
    return last
