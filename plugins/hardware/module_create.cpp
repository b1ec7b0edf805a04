#include "module_create.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/guards.h"
#include "frame_folder.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "ip_device_dialog.h"
#include "module_items.h"
#include "platform/shell/desktop.h"
#include "port_pages.h"
#include "records.h"
#include "ui/window.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::S_OK;

namespace {

template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The objects one port of the module holds (its `sizean`); 0 when the frame cache has no record.
unsigned PortCapacity(const ModuleKey& key) {
  vs_bginfo3_t record{};
  if (com::FAILED(LoadModuleRecord(key.raid, static_cast<uint16_t>(key.slot), record))) return 0;
  return record.sizean;
}

// Asks for a handset's IPEI, access code and name; false when the user cancelled.
template <class Record>
bool AskPortablePart(HWND window, Record& r) {
  CNewPortablePartDialog dialog;
  dialog.ipei_needed = r.record.egtyp == VS_EGTYP_PP_QZ42;
  dialog.access_code = std::string(r.eginfodect_field().ac.ac, strnlen(r.eginfodect_field().ac.ac, 8));
  if (dialog.do_modal(window) != ui::IDOK) return false;
  fill(r.eginfodect_field().ipui.ipui, dialog.ipei);
  fill(r.eginfodect_field().ac.ac, dialog.access_code);
  frvtools::put_record_text(r.record.username.tlnname, dialog.name);  // checked by the dialog
  return true;
}

// Asks for an IP system telephone's call number, hardware type, MAC address, network connection
// and address; false when the user cancelled.
bool AskIpTelephone(HWND window, vs_eginfo2_t& r) {
  CNewIpDeviceDialog dialog;
  dialog.voipinfo = r.voipinfo;
  dialog.call_number = std::string(r.rnr.tlnrnr, strnlen(r.rnr.tlnrnr, sizeof r.rnr.tlnrnr));
  dialog.module = r.bgid;
  dialog.egtyphw = r.egtyphw;
  if (dialog.do_modal(window) != ui::IDOK) return false;
  r.rnr = dialog.rnr;
  r.clip = dialog.rnr;
  r.egtyphw = dialog.egtyphw;
  r.voipinfo = dialog.voipinfo;
  return true;
}

struct Two {
  vs_eginfo2_t& record;
  vs_eginfodect2_t& eginfodect_field() { return record.eginfodect2; }
};
struct One {
  vs_eginfo_t& record;
  vs_eginfodect_t& eginfodect_field() { return record.eginfodect; }
};

// One terminal of `type` on `port`; false when the user cancelled the handset's dialog.
bool CreateTerminal(telvo::ITelvo* server, const PortSelection& ports, uint32_t port, vs_egtyp_t type,
                    vs_eginfo5_t& made) {
  ComPtr<telvo::ITelvo3> t3;
  server->QueryInterface(telvo::ITelvo3::iid, t3.put_void());
  if (t3) {
    vs_eginfo2_t* proposal = nullptr;
    frvtools::check_call(t3->eg_default2(ports.module, port, type, &proposal));
    vs_eginfo2_t r = frvtools::take_block(proposal, com::E_FAIL);
    if (IsPortablePartType(type, server)) {
      Two two{r};
      if (!AskPortablePart(ports.window, two)) return false;
    } else if (type == VS_EGTYP_KEYTEL_IP) {
      if (!AskIpTelephone(ports.window, r)) return false;
    }
    vs_eginfo2_t* answer = nullptr;
    frvtools::check_call(t3->eg_create2(&r, &answer));
    const vs_eginfo2_t created = frvtools::take_block(answer, com::E_FAIL);
    vs_eginfo3_t three{};
    CopyEgInfoRecord(created, three);
    vs_eginfo4_t four{};
    EgInfo4FromEgInfo3(three, four);
    made = EgInfo5FromEgInfo4(four);
    return true;
  }
  vs_eginfo_t* proposal = nullptr;
  frvtools::check_call(server->eg_default(ports.module, port, type, &proposal));
  vs_eginfo_t r = frvtools::take_block(proposal, com::E_FAIL);
  if (IsPortablePartType(type)) {
    One one{r};
    if (!AskPortablePart(ports.window, one)) return false;
  }
  vs_eginfo_t* answer = nullptr;
  frvtools::check_call(server->eg_create(&r, &answer));
  const vs_eginfo_t created = frvtools::take_block(answer, com::E_FAIL);
  vs_eginfo3_t three{};
  EgInfo3FromEgInfo(created, three);
  vs_eginfo4_t four{};
  EgInfo4FromEgInfo3(three, four);
  made = EgInfo5FromEgInfo4(four);
  return true;
}

// Devices the system makes in two parts (the handsets with a data part, the USB DECT box): the
// data part is a terminal of its own, which the service's answer does not name.
bool HasDataPart(vs_egtyp_t type) {
  return type == VS_EGTYP_PP_QZ44_DATA || type == VS_EGTYP_USB_DECT_BOX || type == VS_EGTYP_PP_QZ43_DATA;
}

// The terminals the service lists on `port` of the module.
std::vector<vs_eginfo5_t> PortTerminals(telvo::ITelvo* server, vs_id_t module, uint32_t port) {
  std::vector<vs_eginfo5_t> out;
  ComPtr<telvo::ITelvo3> t3;
  server->QueryInterface(telvo::ITelvo3::iid, t3.put_void());
  vs_eginfo3_t three{};
  vs_eginfo4_t four{};
  if (t3) {
    vs_eginfo2list_t* list = nullptr;
    frvtools::check_call(t3->eginfo2list_get(module, port, &list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_eginfo2list_t> guard(list);
    for (u_int i = 0; list && i < list->vs_eginfo2list_t_len; ++i) {
      CopyEgInfoRecord(list->vs_eginfo2list_t_val[i], three);
      EgInfo4FromEgInfo3(three, four);
      out.push_back(EgInfo5FromEgInfo4(four));
    }
    return out;
  }
  vs_eginfolist_t* list = nullptr;
  frvtools::check_call(server->eginfolist_get(module, port, &list));
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_eginfolist_t> guard(list);
  for (u_int i = 0; list && i < list->vs_eginfolist_t_len; ++i) {
    EgInfo3FromEgInfo(list->vs_eginfolist_t_val[i], three);
    EgInfo4FromEgInfo3(three, four);
    out.push_back(EgInfo5FromEgInfo4(four));
  }
  return out;
}

// The data part of a two-part device whose voice part `made` was just made on `port`: the first
// terminal the container does not hold, on that port (where the system puts it while the port
// has room) and then on the module's other ports in their order. None when no port lists one.
std::optional<vs_eginfo5_t> NewDataPart(telvo::ITelvo* server, const PortSelection& ports, uint32_t port,
                                        const vs_eginfo5_t& made) {
  vs_bginfo3_t module{};
  const bool known = com::SUCCEEDED(LoadModuleRecord(ports.key.raid, static_cast<uint16_t>(ports.key.slot), module));
  std::vector<uint32_t> order{port};
  for (uint32_t p = 1; known && p <= module.anzan; ++p)
    if (p != port) order.push_back(p);
  for (uint32_t p : order)
    for (const vs_eginfo5_t& t : PortTerminals(server, ports.module, p)) {
      if (frvtools::id_value(t.egid) == frvtools::id_value(made.egid)) continue;
      LPITEMIDLIST item = CBaugruppenPidl::CreateKind1(t);
      if (!item) throw com::ComError(com::E_OUTOFMEMORY);
      CBaugruppenItem held;
      const bool listed = com::SUCCEEDED(GetModuleItem(ports.key, item, held));
      platform::shell::free_list(item);
      if (!listed) return t;
    }
  return std::nullopt;
}

// The port of a selected row; false when the container does not hold it.
bool PortOf(const PortSelection& ports, LPCITEMIDLIST row, uint32_t& port) {
  CBaugruppenItem item;
  if (com::FAILED(GetModuleItem(ports.key, row, item))) return false;
  port = GetPortNumber(item);
  return true;
}

// One external line of `type`; a trunk group made for it is removed again when the line cannot
// be made, so that no empty group is left behind.
vs_xltginfo_t CreateLine(telvo::ITelvo* server, const PortSelection& ports, uint32_t port, vs_xltgtyp_t type) {
  vs_xltginfo_t* proposal = nullptr;
  frvtools::check_call(server->xltginfo_default(ports.module, port, type, &proposal));
  vs_xltginfo_t r = frvtools::take_block(proposal, com::E_FAIL);
  bool own_group = false;
  if (frvtools::id_value(r.bndlid) == 0) {
    ComPtr<telvo::ITelvo5> t5;
    server->QueryInterface(telvo::ITelvo5::iid, t5.put_void());
    if (t5) {
      vs_bndlinfo2_t* group = nullptr;
      frvtools::check_call(t5->bndlinfo2_default(type, &group));
      vs_bndlinfo2_t g = frvtools::take_block(group, com::E_FAIL);
      vs_bndlinfo2_t* made = nullptr;
      frvtools::check_call(t5->bndl_create2(&g, &made));
      r.bndlid = frvtools::take_block(made, com::E_FAIL).bndlid;
    } else {
      vs_bndlinfo_t* group = nullptr;
      frvtools::check_call(server->bndlinfo_default(type, &group));
      vs_bndlinfo_t g = frvtools::take_block(group, com::E_FAIL);
      vs_bndlinfo_t* made = nullptr;
      frvtools::check_call(server->bndl_create(&g, &made));
      r.bndlid = frvtools::take_block(made, com::E_FAIL).bndlid;
    }
    own_group = true;
  }
  vs_xltginfo_t* answer = nullptr;
  const com::HRESULT hr = server->xltg_create(&r, &answer);
  if (com::FAILED(hr) || !answer) {
    const FrvComError error = FrvComError::from_thread(com::FAILED(hr) ? hr : E_FAIL);
    com::CoTaskMemFree(answer);
    if (own_group) {
      vs_bool_t* removed = nullptr;
      server->bndl_delete(r.bndlid, &removed);
      com::CoTaskMemFree(removed);
    }
    throw error;
  }
  return frvtools::take_block(answer, com::E_FAIL);
}

// The records of a line just made. The service answers the first of them; a line of two B
// channels (an S0 line) has a second, which only the port's list names. So the port is read
// again and every line record the folder does not hold yet is taken too, as a new reading of
// the folder would show it. A failed reading leaves the answered record alone.
std::vector<vs_xltginfo_t> NewLineRecords(telvo::ITelvo* server, const PortSelection& ports, uint32_t port,
                                          const vs_xltginfo_t& made) {
  std::vector<vs_xltginfo_t> records{made};
  vs_xltginfolist_t* list = nullptr;
  const com::HRESULT hr = server->xltginfolist_get(ports.module, port, &list);
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_xltginfolist_t> guard(list);
  if (com::FAILED(hr) || !list) return records;
  for (u_int i = 0; i < list->vs_xltginfolist_t_len; ++i) {
    const vs_xltginfo_t& line = list->vs_xltginfolist_t_val[i];
    if (frvtools::id_value(line.xltgid) == frvtools::id_value(made.xltgid) && line.knr == made.knr) continue;
    LPITEMIDLIST item = CBaugruppenPidl::CreateKind2(line);
    if (!item) throw com::ComError(com::E_OUTOFMEMORY);
    CBaugruppenItem held;
    const bool listed = com::SUCCEEDED(GetModuleItem(ports.key, item, held));
    platform::shell::free_list(item);
    if (!listed) records.push_back(line);
  }
  return records;
}

template <class Body>
HRESULT ForEachPort(const PortSelection& ports, Body body) {
  frvtools::TelvoSession session;
  for (LPCITEMIDLIST row : ports.rows) {
    uint32_t port = 0;
    if (!PortOf(ports, row, port)) return E_FAIL;
    if (!body(session.telvo(), port)) return E_FAIL;
  }
  session.end();
  return S_OK;
}

// Whether the candidate `list` holds `value`; an empty list ends the filling of a port.
template <class List, class T>
bool holds(const List* list, T value, bool& empty) {
  struct Raw {
    u_int len;
    T* val;
  };
  const auto* raw = reinterpret_cast<const Raw*>(list);
  empty = !raw || raw->len == 0;
  return raw && std::find(raw->val, raw->val + raw->len, value) != raw->val + raw->len;
}

}  // namespace

HRESULT NewTerminals(const PortSelection& ports, vs_egtyp_t type, bool replenish) {
  const unsigned passes = replenish ? PortCapacity(ports.key) : 1;
  return ForEachPort(ports, [&](telvo::ITelvo* server, uint32_t port) {
    for (unsigned i = 0; i < passes; ++i) {
      if (replenish) {
        vs_egtyplist_t* list = nullptr;
        frvtools::check_call(server->egtyplist_get_cand(ports.module, port, &list));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_egtyplist_t> guard(list);
        bool empty = false;
        const bool offered = holds(list, type, empty);
        if (empty) break;
        if (!offered) continue;
      }
      vs_eginfo5_t made{};
      if (!CreateTerminal(server, ports, port, type, made)) break;
      LPCITEMIDLIST item = nullptr;
      if (com::FAILED(AddTerminalItem(ports.key, made, &item))) return false;
      if (ports.announce) ports.announce(item);
      // A device of two parts: its data part becomes a row too, as a new reading would show it.
      if (!HasDataPart(type)) continue;
      if (const auto data = NewDataPart(server, ports, port, made)) {
        if (com::FAILED(AddTerminalItem(ports.key, *data, &item))) return false;
        if (ports.announce) ports.announce(item);
      }
    }
    return true;
  });
}

HRESULT NewExternalLines(const PortSelection& ports, vs_xltgtyp_t type, bool replenish) {
  const unsigned passes = replenish ? PortCapacity(ports.key) : 1;
  return ForEachPort(ports, [&](telvo::ITelvo* server, uint32_t port) {
    for (unsigned i = 0; i < passes; ++i) {
      if (replenish) {
        vs_xltgtyplist_get_cand_arg_t arg{};
        arg.mask = 1;
        arg.bgid = ports.module;
        arg.annr = port;
        vs_xltgtyplist_t* list = nullptr;
        frvtools::check_call(server->xltgtyplist_get_cand(&arg, &list));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_xltgtyplist_t> guard(list);
        bool empty = false;
        const bool offered = holds(list, type, empty);
        if (empty) break;
        if (!offered) continue;
      }
      const vs_xltginfo_t made = CreateLine(server, ports, port, type);
      for (const vs_xltginfo_t& record : NewLineRecords(server, ports, port, made)) {
        LPCITEMIDLIST item = nullptr;
        if (com::FAILED(AddExternalLineItem(ports.key, record, &item))) return false;
        if (ports.announce) ports.announce(item);
      }
    }
    return true;
  });
}

HRESULT NewFixedParts(const PortSelection& ports) {
  return ForEachPort(ports, [&](telvo::ITelvo* server, uint32_t port) {
    vs_fpinfo_t* proposal = nullptr;
    frvtools::check_call(server->fpinfo_default(ports.module, port, &proposal));
    vs_fpinfo_t r = frvtools::take_block(proposal, com::E_FAIL);
    vs_fpinfo_t* answer = nullptr;
    frvtools::check_call(server->fp_create(&r, &answer));
    LPCITEMIDLIST item = nullptr;
    if (com::FAILED(AddFixedPartItem(ports.key, frvtools::take_block(answer, com::E_FAIL), &item))) return false;
    if (ports.announce) ports.announce(item);
    return true;
  });
}

HRESULT NewRadioPartPorts(const PortSelection& ports) {
  return ForEachPort(ports, [&](telvo::ITelvo* server, uint32_t port) {
    vs_rpportinfo2_t made{};
    ComPtr<telvo::ITelvo12> t12;
    server->QueryInterface(telvo::ITelvo12::iid, t12.put_void());
    if (t12) {
      vs_rpportinfo2_t* proposal = nullptr;
      frvtools::check_call(t12->rpportinfo2_default(ports.module, port, &proposal));
      vs_rpportinfo2_t r = frvtools::take_block(proposal, com::E_FAIL);
      vs_rpportinfo2_t* answer = nullptr;
      frvtools::check_call(t12->rpport_create2(&r, &answer));
      made = frvtools::take_block(answer, com::E_FAIL);
    } else {
      ComPtr<telvo::ITelvo3> t3;
      server->QueryInterface(telvo::ITelvo3::iid, t3.put_void());
      if (!t3) throw com::ComError(com::E_NOINTERFACE);
      vs_rpportinfo_t* proposal = nullptr;
      frvtools::check_call(t3->rpportinfo_default(ports.module, port, &proposal));
      vs_rpportinfo_t r = frvtools::take_block(proposal, com::E_FAIL);
      vs_rpportinfo_t* answer = nullptr;
      frvtools::check_call(t3->rpport_create(&r, &answer));
      const vs_rpportinfo_t old = frvtools::take_block(answer, com::E_FAIL);
      std::memcpy(static_cast<void*>(&made), &old, sizeof old);
      made.flags &= ~0x100u;
      made.reflectflags = 0;
    }
    LPCITEMIDLIST item = nullptr;
    if (com::FAILED(AddRadioPartPortItem(ports.key, made, &item))) return false;
    if (ports.announce) ports.announce(item);
    return true;
  });
}

HRESULT RunLineWizard(const PortSelection& ports) {
  ComPtr<Ferovan::IFrvXltgWizard> wizard;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_XltgWizard, &wizard);
  if (com::FAILED(hr)) return hr;
  for (LPCITEMIDLIST row : ports.rows) {
    uint32_t port = 0;
    if (!PortOf(ports, row, port)) return E_FAIL;
    hr = wizard->AddPort(ports.module, port);
    if (com::FAILED(hr)) return hr;
  }
  hr = wizard->DoModal(ports.window);
  if (hr != S_OK) return hr;
  vs_xltginfo_t* lines = nullptr;
  uint32_t count = 0;
  hr = wizard->GetLines(&lines, &count);
  Ferovan::CAutoDestroy<vs_xltginfo_t*, Ferovan::CCoTaskMemFree> guard(lines);
  if (com::FAILED(hr)) return hr;
  // Each line the wizard made with the records its port adds (an S0 line's second channel), as
  // a new line of the menu is taken, so that the rows show at once what F5 would.
  return ForEachPort(ports, [&](telvo::ITelvo* server, uint32_t port) {
    for (uint32_t i = 0; lines && i < count; ++i) {
      if (lines[i].annr != port) continue;
      for (const vs_xltginfo_t& record : NewLineRecords(server, ports, port, lines[i])) {
        LPITEMIDLIST key = CBaugruppenPidl::CreateKind2(record);
        if (!key) throw com::ComError(com::E_OUTOFMEMORY);
        CBaugruppenItem held;
        const bool listed = com::SUCCEEDED(GetModuleItem(ports.key, key, held));
        platform::shell::free_list(key);
        if (listed) continue;  // a record the wizard named itself, taken already
        LPCITEMIDLIST item = nullptr;
        if (com::FAILED(AddExternalLineItem(ports.key, record, &item))) return false;
        if (ports.announce) ports.announce(item);
      }
    }
    return true;
  });
}

}  // namespace frvhardware
