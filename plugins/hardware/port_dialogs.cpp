/*
 * Implements three COM dialog objects that turn a caller's records into rows and run one shared
 * port sheet over them. A setter builds a complete new row vector and moves it into items_ as its
 * last step, so a failure part way leaves the earlier rows in place. DoModal passes the rows and
 * the held folder to ShowDialogSheet, which takes the sheet's records back after a write, and a
 * getter then copies them out in the layout asked for. The rows and the folder therefore have to
 * be set before DoModal: without rows it answers E_INVALIDARG, without a folder E_NOINTERFACE.
 */
#include "port_dialogs.h"

#include <cstring>
#include <exception>
#include <new>

#include "ferovan/dialog_class.h"
#include "hardware.h"
#include "port_sheet.h"
#include "records.h"
#include "ui/resources.h"

namespace frvhardware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_OUTOFMEMORY;
using com::E_POINTER;
using com::S_FALSE;
using com::S_OK;

namespace {

// One row of kind `kind` for the caller's item `list`; when that is null, an item built by
// `make` from the record. A copy that cannot be made leaves the row without a list.
template <class Make>
CBaugruppenItem make_row(uint32_t kind, vs_id_t module, LPCITEMIDLIST list, Make make) {
  CBaugruppenItem row(nullptr, kind, module);
  if (list) {
    row.Assign(list);
  } else if (LPITEMIDLIST own = make()) {
    // The list from make belongs to this function and is freed right after Assign, so the row has
    // to hold a copy and not this pointer.
    row.Assign(own);
    Ferovan::ShellFree(own);
  }
  return row;
}

// The new folder is referenced before the old one is released, so setting the same folder again
// cannot drop its last reference in between. A null folder just lets go of the held one, which is
// how the destructors use it.
void hold_folder(com::IUnknown*& held, com::IUnknown* folder) {
  if (folder) folder->AddRef();
  if (held) held->Release();
  held = folder;
}

// The body every COM entry point shares: the object's system and the plug-in's resources
// current, exceptions answered.
template <class F>
HRESULT guarded(const CFrvManageSystem& owner, F f) {
  // The result of EnterCall lives inside the lambda, so it is left again, also when f throws,
  // before RunDialog turns the exception into an HRESULT.
  return Ferovan::RunDialog(module_resources(), [&] {
    const auto call = owner.EnterCall();
    return f();
  }, {.other = com::E_UNEXPECTED});
}

}  // namespace

HRESULT ShowDialogSheet(com::IUnknown* folder, HWND parent, std::vector<CBaugruppenItem>& items) {
  if (items.empty()) return com::E_INVALIDARG;
  ComPtr<shell::IShellFolder> shell_folder;
  if (!folder || com::FAILED(folder->QueryInterface(shell::IShellFolder::iid, shell_folder.put_void())) ||
      !shell_folder)
    return com::E_NOINTERFACE;
  CBgItemSheet sheet(shell_folder.get(), items);
  const int code = RunPortSheet(sheet, shell_folder.get(), parent);
  // The rows are taken before the error is looked at: when an early write succeeded and the last
  // one failed, the caller gets both the written records and the failure.
  if (sheet.wrote) items = sheet.items();
  if (sheet.write_error) {
    // The sheet showed the error; the caller learns of it too, with the same error object.
    com::SetErrorInfo(0, sheet.write_error->ErrorInfo());
    return sheet.write_error->error();
  }
  return Ferovan::ModalAnswer(code, sheet.wrote);
}

// ---- terminals

CEgDialog::~CEgDialog() { hold_folder(folder_, nullptr); }

// The class names just the newest dialog interface as its base and the older ones are reached
// through it, so a caller that knows only IFrvEgDialog gets the same object and the same rows.
HRESULT CEgDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvEgDialog5>(this), com::qi_entry<Ferovan::IFrvEgDialog4>(this),
                         com::qi_entry<Ferovan::IFrvEgDialog3>(this), com::qi_entry<Ferovan::IFrvEgDialog2>(this),
                         com::qi_entry<Ferovan::IFrvEgDialog>(this), com::qi_entry<Ferovan::IFrvDialog>(this)},
                        riid, ppv);
}

HRESULT CEgDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

// The sheet works on items_ itself, so that the Get methods afterwards hand out what was written.
HRESULT CEgDialog::DoModal(Ferovan::HWND owner) {
  return guarded(*this, [&] { return ShowDialogSheet(folder_, owner, items_); });
}

HRESULT CEgDialog::SetChangeNotify(com::IUnknown* folder) {
  hold_folder(folder_, folder);
  return S_OK;
}

// Shared body of the five setters: widen brings a record of any layout to layout 5, the one the
// rows keep. The array items may be null, and so may single entries; with two records and the
// lists {p, null}, row 0 copies p and row 1 gets a list built from its record. A count of zero is
// valid even with null records and empties the dialog.
template <class Record, class Widen>
HRESULT CEgDialog::Set(const Record* records, LPCITEMIDLIST const* items, uint32_t count, Widen widen) {
  if (count > 0 && !records) return E_POINTER;
  return guarded(*this, [&] {
    std::vector<CBaugruppenItem> rows;
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const vs_eginfo5_t r = widen(records[i]);
      CBaugruppenItem row = make_row(kKindTerminal, r.bgid, items ? items[i] : nullptr,
                                     [&] { return CBaugruppenPidl::CreateKind1(r); });
      row.records.terminal = r;
      rows.push_back(std::move(row));
    }
    // Reached only when every row was built; until here the rows of an earlier call are still in
    // force.
    items_ = std::move(rows);
    return S_OK;
  });
}

// Shared body of the getters: narrow converts each stored layout 5 record into the caller's
// layout. The out pointer is cleared before the allocation, so it is null after E_OUTOFMEMORY,
// while count is then left as the caller had it.
template <class Record, class Narrow>
HRESULT CEgDialog::Get(Record** records, uint32_t* count, Narrow narrow) const {
  if (!records || !count) return E_POINTER;
  *records = nullptr;
  auto* out = static_cast<Record*>(com::CoTaskMemAlloc(sizeof(Record) * items_.size()));
  if (!out) return E_OUTOFMEMORY;
  for (size_t i = 0; i < items_.size(); ++i) out[i] = narrow(items_[i].records.terminal);
  *records = out;
  *count = static_cast<uint32_t>(items_.size());
  return S_OK;
}

namespace {
// Layout 3 reaches layout 5 by way of layout 4. The intermediate record starts zeroed, so a field
// the first conversion does not set goes on as zero and not as stack garbage.
vs_eginfo5_t widen3(const vs_eginfo3_t& three) {
  vs_eginfo4_t four{};
  EgInfo4FromEgInfo3(three, four);
  return EgInfo5FromEgInfo4(four);
}
}  // namespace

// The oldest layout takes the longest way, 1 to 3 to 4 to 5; the zeroed layout 3 record covers
// what layout 1 does not supply.
HRESULT CEgDialog::SetEgInfo(const vs_eginfo_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  return Set(records, items, count, [](const vs_eginfo_t& r) {
    vs_eginfo3_t three{};
    EgInfo3FromEgInfo(r, three);
    return widen3(three);
  });
}

// Layout 2 is copied into a zeroed layout 3 record and from there takes the same way as the
// others.
HRESULT CEgDialog::SetEgInfo2(const vs_eginfo2_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  return Set(records, items, count, [](const vs_eginfo2_t& r) {
    vs_eginfo3_t three{};
    CopyEgInfoRecord(r, three);
    return widen3(three);
  });
}

HRESULT CEgDialog::SetEgInfo3(const vs_eginfo3_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  return Set(records, items, count, widen3);
}

HRESULT CEgDialog::SetEgInfo4(const vs_eginfo4_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  return Set(records, items, count, EgInfo5FromEgInfo4);
}

HRESULT CEgDialog::SetEgInfo5(const vs_eginfo5_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  return Set(records, items, count, [](const vs_eginfo5_t& r) { return r; });
}

// Narrows in two steps, 5 to 4 to 3. A caller that set its records in layout 1 or 2 reads them
// back through this or a newer getter, as those two layouts have none.
HRESULT CEgDialog::GetEgInfo3(vs_eginfo3_t** records, uint32_t* count) {
  return Get(records, count, [](const vs_eginfo5_t& r) { return EgInfo3FromEgInfo4(EgInfo4FromEgInfo5(r)); });
}

HRESULT CEgDialog::GetEgInfo4(vs_eginfo4_t** records, uint32_t* count) {
  return Get(records, count, EgInfo4FromEgInfo5);
}

HRESULT CEgDialog::GetEgInfo5(vs_eginfo5_t** records, uint32_t* count) {
  return Get(records, count, [](const vs_eginfo5_t& r) { return r; });
}

// ---- DECT fixed parts

CFixedPartDialog::~CFixedPartDialog() { hold_folder(folder_, nullptr); }

HRESULT CFixedPartDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup(
      {com::qi_entry<Ferovan::IFrvFixedPartDialog>(this), com::qi_entry<Ferovan::IFrvDialog>(this)}, riid, ppv);
}

HRESULT CFixedPartDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CFixedPartDialog::DoModal(Ferovan::HWND owner) {
  return guarded(*this, [&] {
    std::vector<CBaugruppenItem> shown = items_;  // the records stay as the caller set them
    return ShowDialogSheet(folder_, owner, shown);
  });
}

HRESULT CFixedPartDialog::SetChangeNotify(com::IUnknown* folder) {
  hold_folder(folder_, folder);
  return S_OK;
}

// Same pattern as CEgDialog::Set, with one record layout and therefore no widening.
HRESULT CFixedPartDialog::SetFixedParts(const vs_fpinfo_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  if (count > 0 && !records) return E_POINTER;
  return guarded(*this, [&] {
    std::vector<CBaugruppenItem> rows;
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const vs_fpinfo_t& r = records[i];
      CBaugruppenItem row = make_row(kKindFixedPart, r.bgid, items ? items[i] : nullptr,
                                     [&] { return CBaugruppenPidl::CreateKind3(r); });
      row.records.fixed_part = r;
      rows.push_back(std::move(row));
    }
    items_ = std::move(rows);
    return S_OK;
  });
}

// ---- radio-part ports

CRPPortDialog::~CRPPortDialog() { hold_folder(folder_, nullptr); }

HRESULT CRPPortDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvRPPortDialog2>(this),
                         com::qi_entry<Ferovan::IFrvRPPortDialog>(this), com::qi_entry<Ferovan::IFrvDialog>(this)},
                        riid, ppv);
}

HRESULT CRPPortDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CRPPortDialog::DoModal(Ferovan::HWND owner) {
  return guarded(*this, [&] { return ShowDialogSheet(folder_, owner, items_); });
}

HRESULT CRPPortDialog::SetChangeNotify(com::IUnknown* folder) {
  hold_folder(folder_, folder);
  return S_OK;
}

// Widens the older records and passes them on to SetRPPorts2. The temporary vector may die on
// return because the rows there hold copies of the records.
HRESULT CRPPortDialog::SetRPPorts(const vs_rpportinfo_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  if (count > 0 && !records) return E_POINTER;
  std::vector<vs_rpportinfo2_t> wide(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The copy below relies on both layouts agreeing in their first 88 bytes; the assertion stops
    // the build when the older record changes size. The flags are then set by name, so 0x103
    // arrives as 0x003.
    static_assert(sizeof(vs_rpportinfo_t) == 92);
    std::memcpy(static_cast<void*>(&wide[i]), &records[i], 88);
    wide[i].flags = records[i].flags & ~0x100u;  // the older record has no reflective-environment bits
    wide[i].reflectflags = 0;
  }
  return SetRPPorts2(wide.data(), items, count);
}

HRESULT CRPPortDialog::SetRPPorts2(const vs_rpportinfo2_t* records, LPCITEMIDLIST const* items, uint32_t count) {
  if (count > 0 && !records) return E_POINTER;
  return guarded(*this, [&] {
    std::vector<CBaugruppenItem> rows;
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const vs_rpportinfo2_t& r = records[i];
      CBaugruppenItem row = make_row(kKindRadioPartPort, r.bgid, items ? items[i] : nullptr,
                                     [&] { return CBaugruppenPidl::CreateKind10(r); });
      row.records.radio_part_port = r;
      rows.push_back(std::move(row));
    }
    items_ = std::move(rows);
    return S_OK;
  });
}

// Needs no conversion, as the rows already hold this layout; a caller of the older SetRPPorts also
// gets its ports back as the wider record.
HRESULT CRPPortDialog::GetRPPorts2(vs_rpportinfo2_t** records, uint32_t* count) {
  if (!records || !count) return E_POINTER;
  *records = nullptr;
  auto* out = static_cast<vs_rpportinfo2_t*>(com::CoTaskMemAlloc(sizeof(vs_rpportinfo2_t) * items_.size()));
  if (!out) return E_OUTOFMEMORY;
  for (size_t i = 0; i < items_.size(); ++i) out[i] = items_[i].records.radio_part_port;
  *records = out;
  *count = static_cast<uint32_t>(items_.size());
  return S_OK;
}

}  // namespace frvhardware
