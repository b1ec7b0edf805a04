#!/usr/bin/env python3
"""Generates the dialog-class contracts from dialog_classes.tsv.

gen_dialog_classes.py TABLE TELVO_X HEADER FAKES SLOTS
  TELVO_X the service type library (records it declares are not declared again)
  HEADER  ferovan/dialog_classes.h: interfaces, class ids and the table of interfaces
  FAKES   frvtools/testing/fake_dialogs.h: one recording fake per class
  SLOTS   a list of (interface, method, expected slot, member) rows for the vtable check
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import tablereader  # noqa: E402

UNKNOWN_SLOTS = 3
DIALOG_SLOTS = 4  # the framework's IFrvDialog: DoModal


class Interface:
    def __init__(self, name, iid, base, methods, line):
        self.name, self.iid, self.base, self.methods, self.line = name, iid, base, methods, line


def fail(line, text):
    sys.exit(f"dialog_classes.tsv:{line}: {text}")


def parse_methods(text, line):
    methods = []
    for part in filter(None, (p.strip() for p in text.split(";"))):
        m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)\((.*)\)", part)
        if not m:
            fail(line, f"malformed method '{part}'")
        args = []
        for arg in filter(None, (a.strip() for a in m.group(2).split(","))):
            a = re.fullmatch(r"(.+?[\s*&])([A-Za-z_][A-Za-z0-9_]*)", arg)
            if not a:
                fail(line, f"malformed argument '{arg}'")
            args.append((a.group(1).strip(), a.group(2)))
        methods.append((m.group(1), args))
    return methods


def read(path):
    interfaces, classes = {}, []
    guid = re.compile(r"[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}")
    for cols in tablereader.rows(path, name="dialog_classes.tsv"):
        n = cols.line
        if cols[0] == "interface" and len(cols) in (4, 5):
            _, name, iid, base = cols[:4]
            if not guid.fullmatch(iid):
                fail(n, f"bad interface id '{iid}'")
            if name in interfaces:
                fail(n, f"interface {name} twice")
            if base not in ("IUnknown", "IFrvDialog") and base not in interfaces:
                fail(n, f"base {base} of {name} is not declared above")
            interfaces[name] = Interface(name, iid.upper(), base, parse_methods(cols[4] if len(cols) > 4 else "", n), n)
        elif cols[0] == "class" and len(cols) == 5:
            _, name, clsid, interface, module = cols
            if not guid.fullmatch(clsid):
                fail(n, f"bad class id '{clsid}'")
            if interface not in interfaces and interface != "IFrvDialog":
                fail(n, f"interface {interface} of class {name} is not declared")
            classes.append((name, clsid.upper(), interface, module))
        else:
            fail(n, "a row is 'interface' with 4-5 columns or 'class' with 5")
    return interfaces, classes


def first_slot(interfaces, name):
    base = interfaces[name].base
    if base == "IUnknown":
        return UNKNOWN_SLOTS
    if base == "IFrvDialog":
        return DIALOG_SLOTS
    return first_slot(interfaces, base) + len(interfaces[base].methods)


def cpp_base(base):
    return "platform::com::IUnknown" if base == "IUnknown" else base


def chain(interfaces, name):
    out = []
    while name not in ("IUnknown", "IFrvDialog"):
        out.append(name)
        name = interfaces[name].base
    if name == "IFrvDialog":
        out.append(name)
    return out


def params(args):
    return ", ".join(f"{t} {n}" for t, n in args)


def own_methods(interfaces, name):
    """(slot, method name, args) of the interface's own methods; Reserved slots get a number."""
    start = first_slot(interfaces, name)
    out = []
    for i, (m, args) in enumerate(interfaces[name].methods):
        out.append((start + i, f"Reserved{start + i}" if m == "Reserved" else m, args))
    return out


def known_types(telvo_x):
    text = open(telvo_x, encoding="utf-8").read()
    return set(re.findall(r"^\s*(?:struct|enum|union)\s+(vs_\w+_t)\b", text, re.M)) | set(
        re.findall(r"^\s*typedef\b[^;]*?\b(vs_\w+_t)\s*(?:<[^>]*>|\[[^\]]*\])?\s*;", text, re.M))


def write_header(path, interfaces, classes, known):
    used = {t for i in interfaces.values() for _, args in i.methods for ty, _ in args
            for t in re.findall(r"\bvs_\w+_t\b", ty)}
    records = sorted(used - known)
    o = ["// Generated from shell/framework/dialog_classes.tsv by gen_dialog_classes.py; do not edit.",
         "// The dialog and wizard classes one plug-in opens in another: their interfaces (slot order",
         "// is the contract) and class ids.",
         "#pragma once", "", "#include <cstdint>", "", "#include <telvoidl/telvo.h>", "",
         '#include "ferovan/folder_interfaces.h"', "",
         "// Records of later service versions, passed by pointer only until the type library has them."]
    o += [f"struct {r};" for r in records]
    o += ["", "namespace Ferovan {", ""]
    for i in interfaces.values():
        o.append(f"struct {i.name} : {cpp_base(i.base)} {{")
        o.append(f'  static constexpr platform::com::IID iid = platform::com::make_guid("{i.iid}");')
        o.append(f'  static constexpr const char* name = "{i.name}";')
        o.append(f"  // slots in the vtable, IUnknown's three included")
        o.append(f"  static constexpr unsigned slot_count = {first_slot(interfaces, i.name) + len(i.methods)};")
        for slot, m, args in own_methods(interfaces, i.name):
            o.append(f"  virtual HRESULT {m}({params(args)}) = 0;  // slot {slot}")
        o.append("};")
        o.append("")
    for name, clsid, interface, module in classes:
        note = "no deliverable" if module == "-" else module
        o.append(f"// {name} ({note}), answering {' '.join(chain(interfaces, interface))}")
        o.append(f'inline constexpr platform::com::CLSID CLSID_{name} = platform::com::make_guid("{clsid}");')
    o += ["", "struct DialogInterfaceRow {", "  const char* name;", "  platform::com::IID iid;",
          "  unsigned slot_count;", "};", "// Every interface of the table, in table order.",
          "inline constexpr DialogInterfaceRow kDialogInterfaces[] = {"]
    for i in interfaces.values():
        o.append(f"    {{{i.name}::name, {i.name}::iid, {i.name}::slot_count}},")
    o += ["};", "", "}  // namespace Ferovan", ""]
    open(path, "w").write("\n".join(o))


def write_fakes(path, interfaces, classes):
    o = ["// Generated from shell/framework/dialog_classes.tsv by gen_dialog_classes.py; do not edit.",
         "// A recording fake per dialog class: every call is recorded by name and slot and answered",
         "// by its script (E_NOTIMPL unscripted). Register one with FakeClassRegistration under its",
         "// `clsid`. Fakes stand in for the real classes, whose modules are built later.",
         "#pragma once", "", '#include "ferovan/dialog_classes.h"', '#include "frvtools/testing/scripted.h"', "",
         "namespace frvtools::testing {", ""]
    for name, clsid, interface, module in classes:
        ifaces = chain(interfaces, interface)
        o.append(f"class Fake{name} : public platform::com::ComObject<Fake{name}, Ferovan::{interface}>, public Scripted {{")
        o.append(" public:")
        o.append(f"  static constexpr const platform::com::CLSID& clsid = Ferovan::CLSID_{name};")
        o.append("  HRESULT query(platform::com::REFIID riid, void** ppv) {")
        entries = ", ".join(f"platform::com::qi_entry<Ferovan::{i}>(this)" for i in ifaces)
        o.append(f"    return platform::com::qi_lookup({{{entries}}}, riid, ppv);")
        o.append("  }")
        o.append(f"  platform::com::IUnknown* unknown() {{ return static_cast<Ferovan::{interface}*>(this); }}")
        if ifaces[-1] == "IFrvDialog":
            o.append("  HRESULT DoModal(Ferovan::HWND owner) override {")
            o.append('    return dispatch<&Ferovan::IFrvDialog::DoModal>("DoModal", 3, owner);')
            o.append("  }")
        for iface in reversed([i for i in ifaces if i != "IFrvDialog"]):
            for slot, m, args in own_methods(interfaces, iface):
                qualified = ", ".join(f"{t} {n}" for t, n in args)
                names = "".join(f", {n}" for _, n in args)
                o.append(f"  HRESULT {m}({qualified}) override {{")
                o.append(f'    return dispatch<&Ferovan::{iface}::{m}>("{m}", {slot}{names});')
                o.append("  }")
        o.append("};")
        o.append("")
    o += ["// A new fake: a reference to it and its script.",
          "struct FakeDialogInstance {", "  platform::com::ComPtr<platform::com::IUnknown> unknown;",
          "  Scripted* scripted;", "};",
          "template <class Fake>", "FakeDialogInstance make_fake_dialog() {",
          "  auto fake = make_fake<Fake>();", "  FakeDialogInstance made{nullptr, fake.get()};",
          "  fake->unknown()->QueryInterface(platform::com::IUnknown::iid, made.unknown.put_void());",
          "  return made;", "}", "",
          "// Every fake in table order with its class id and the interface it answers last.",
          "struct FakeDialogClass {", "  const char* name;", "  const platform::com::CLSID* clsid;",
          "  const platform::com::IID* iid;", "  FakeDialogInstance (*make)();", "};",
          "inline const FakeDialogClass kFakeDialogClasses[] = {"]
    for name, _, interface, _ in classes:
        o.append(f'    {{"{name}", &Ferovan::CLSID_{name}, &Ferovan::{interface}::iid, &make_fake_dialog<Fake{name}>}},')
    o += ["};", "", "}  // namespace frvtools::testing", ""]
    text = "\n".join(o)
    # argument types are written as the table gives them; inside the fakes they live in Ferovan
    text = re.sub(r"\b(HWND|LPCITEMIDLIST)\b(?= )", r"Ferovan::\1", text).replace("Ferovan::Ferovan::", "Ferovan::")
    open(path, "w").write(text)


def write_slots(path, interfaces):
    o = ["// Generated from shell/framework/dialog_classes.tsv: interface, method, slot the table gives",
         "// and the member, for the vtable check."]
    for i in interfaces.values():
        for slot, m, _ in own_methods(interfaces, i.name):
            o.append(f'DIALOG_SLOT(Ferovan::{i.name}, "{i.name}", {m}, {slot})')
    open(path, "w").write("\n".join(o) + "\n")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    interfaces, classes = read(sys.argv[1])
    write_header(sys.argv[3], interfaces, classes, known_types(sys.argv[2]))
    write_fakes(sys.argv[4], interfaces, classes)
    write_slots(sys.argv[5], interfaces)


if __name__ == "__main__":
    tablereader.main(main)
