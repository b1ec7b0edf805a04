// The numbering-plan folder: every call number of a system in one list of twelve columns, read
// through the call-number cache, with its number menu (lock, unlock, owner dialogs) and the
// table export of its background menu.
#include <clocale>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "frvnfclient/nfclient.h"
#include "frvpeerdlg/records.h"
#include "frvtools/permissions.h"
#include "frvtools/server_choice.h"
#include "records.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "cell_texts.h"
#include "numplan.h"
#include "plan_cache.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvnumplan {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::HRESULT;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using platform::shell::HWND;

namespace {

constexpr uint8_t kTag[4] = {0x52, 0x70, 0x61, 0x01};  // "Rpa" 1
// Entries asked per call: the most the system's search answers in one (more is refused); the
// search still ends at an empty batch.
constexpr unsigned kBatch = 20;

// A plan item is 10 bytes long: a two-byte length, the four tag bytes and the four key bytes. The
// length is compared first, so the tag comparison does not read past the end of a shorter item.
bool IsPlanItem(LPCITEMIDLIST pidl) {
  if (!pidl || shell::item_cb(pidl) != 10) return false;
  return std::memcmp(reinterpret_cast<const uint8_t*>(pidl) + 2, kTag, 4) == 0;
}
// The key starts at offset 6, behind the length and the tag. An item of another kind gives
// nullopt, which Find and Held turn into the unknown-item exception.
std::optional<EntryKey> ItemKey(LPCITEMIDLIST pidl) {
  if (!IsPlanItem(pidl)) return std::nullopt;
  EntryKey k{};
  std::memcpy(k.data(), reinterpret_cast<const uint8_t*>(pidl) + 6, 4);
  return k;
}
// Counterpart of ItemKey: the eight payload bytes and the length field make up the 10 bytes
// IsPlanItem expects. The caller owns the returned list and frees it; nullptr means it could not
// be created.
LPITEMIDLIST MakePlanItem(const EntryKey& key) {
  uint8_t payload[8];
  std::memcpy(payload, kTag, 4);
  std::memcpy(payload + 4, key.data(), 4);
  CPidl list;
  if (!list.Create(payload, sizeof payload)) return nullptr;
  return list.Detach();
}

class CRpAllPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// The cache of one system; GetPidls runs under the container's lock (CreateEnum), the other
// members take it themselves.
class CRpAllPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  static void ReadTenants(frvtools::TelvoSession& session, TextContext& out);

  // Answers a copy, so the caller can go on working, even with slow service calls, after the lock
  // is released. A copy that was changed has to go back through Update. An item that is foreign or
  // no longer cached throws, which Classify relies on.
  Entry Find(LPCITEMIDLIST item) const {
    const auto key = ItemKey(item);
    std::lock_guard hold(lock_);
    const Entry* e = key ? cache_.Find(*key) : nullptr;
    if (!e) throw e_unknown_pidl();
    return *e;
  }
  // The text of a cell read from the cached entry in place, with no copy of it; nullopt while
  // the cell still needs the service (a trunk number's line type, a type text built once).
  std::optional<std::string> HeldCellText(LPCITEMIDLIST item, int title) {
    std::lock_guard hold(lock_);
    Entry& e = Held(item);
    // A trunk number with an unread line type is turned away here for every column, not just those
    // that show the line type. The caller then decides by column whether the service has to be
    // asked.
    if (NeedsLineType(e) || (title == IDS_COL_TYPE && !TypeTextKept(e, context_))) return std::nullopt;
    // The type text of a kept entry is only read: TypeText changes nothing here.
    return CellText(title, e, title == IDS_COL_TYPE ? TypeText(e, context_) : std::string(), context_);
  }
  std::optional<int> HeldImageIndex(LPCITEMIDLIST item) {
    std::lock_guard hold(lock_);
    const Entry& e = Held(item);
    // This can be nullopt only while the expanded flag is on; with it off the icon is chosen from
    // the record as it stands.
    if (NeedsLineType(e)) return std::nullopt;
    return ImageIndex(e.record);
  }
  // Both entries are looked up under one hold of the lock, so no update or removal can come
  // between them. Either item being unknown throws.
  int Compare(int title, LPCITEMIDLIST a, LPCITEMIDLIST b) {
    std::lock_guard hold(lock_);
    return CompareEntries(title, Held(a), Held(b));
  }
  // nullopt means the column has no precomputed key; the folder's sort_key turns that into
  // E_NOTIMPL.
  std::optional<EntryOrderKey> SortKey(int title, LPCITEMIDLIST item) {
    std::lock_guard hold(lock_);
    return OrderKey(title, Held(item));
  }
  std::optional<Entry> FindByRnrId(const vs_id_t& id) const {
    std::lock_guard hold(lock_);
    const Entry* e = cache_.FindByRnrId(id);
    return e ? std::optional<Entry>(*e) : std::nullopt;
  }
  void Update(const Entry& e) {
    std::lock_guard hold(lock_);
    cache_.Update(e);
  }
  // Copies the whole cache so that a long walk, such as the export, does not hold the lock. The
  // export calls Update during its walk, and Update takes the lock itself.
  PlanCache Snapshot() const {
    std::lock_guard hold(lock_);
    return cache_;
  }
  // The enumerated items and the entries behind them go under one hold of the lock, so no item is
  // left without its entry. `context_` is not touched, so the expanded flag outlives the clearing.
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    cache_.Begin();
  }
  // A deleted number leaves the cache and the enumerated items.
  void RemoveEntry(LPCITEMIDLIST item, const EntryKey& key) {
    std::lock_guard hold(lock_);
    Remove(item);
    cache_.Remove(key);
  }
  // A number record deleted or changed in the system; a change only when an entry refers to it.
  void RemoveRnr(const vs_id_t& id, bool only_cached) {
    std::lock_guard hold(lock_);
    only_cached ? cache_.RemoveRnrIfCached(id) : cache_.RemoveRnr(id);
  }
  bool Empty() const {
    std::lock_guard hold(lock_);
    return cache_.entries().empty();
  }
  // "Access code additional information": shared by every folder of the system.
  TextContext Context() const {
    std::lock_guard hold(lock_);
    return context_;
  }
  void ToggleExpanded() {
    std::lock_guard hold(lock_);
    context_.expanded = !context_.expanded;
  }

 private:
  // Under the lock.
  Entry& Held(LPCITEMIDLIST item) {
    const auto key = ItemKey(item);
    Entry* e = key ? cache_.Find(*key) : nullptr;
    if (!e) throw e_unknown_pidl();
    // The reference points into `cache_` and is good only while the caller holds the lock; the
    // public members therefore hand out strings, numbers or copies instead.
    return *e;
  }
  // A trunk number whose line type the longer texts show and which is not read yet.
  bool NeedsLineType(const Entry& e) const {
    // `cri` 0 doubles as the mark for "not read yet". A failed read leaves it at 0, so the next
    // request for the line type asks the service again.
    return context_.expanded && e.record.type == VS_RNPAMTSRNR && e.record.cri == 0;
  }

  PlanCache cache_;
  TextContext context_;
};

// The plan is read completely into local objects and replaces `cache_` and `context_` only at the
// end. A service error on the way thus leaves the earlier contents in place, is reported on
// `window` and becomes the return code. The assignments need no lock of their own because the
// caller already holds it.
HRESULT CRpAllPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Call numbers are not folders, so a request for folders alone gets an empty list and costs no
  // service call.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    unsigned filter = 0xFFFFFF;
    Ferovan::SearchRange<vs_rnpsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t->rnpsearch_begin(&filter, out); },
        [&](vs_cookie_t* cursor, vs_rnpsearchinfolistinfo_t** out) {
          vs_rnpsearch_next_arg_t arg{*cursor, kBatch};
          return t->rnpsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->rnpsearch_end(cursor, &done);
          // The answer of rnpsearch_end is a block the caller has to free, even though its value
          // is not looked at here.
          com::CoTaskMemFree(done);
          return hr;
        });
    PlanCache fill;
    fill.Begin();
    // Each record's second-number list is a block of its own; the cache keeps a copy.
    for (auto batch : search)
      for (const vs_rnpinfo_t& r : batch) {
        // Add has to come before the free: the second-number array that `r` points to is gone
        // after the next line.
        fill.Add(r);
        com::CoTaskMemFree(r.zweitrnrlist.vs_tlnrnrlist_t_val);
      }
    // A search that failed part way throws here, so the incomplete `fill` is dropped and never
    // becomes the cache.
    frvtools::check_call(search.finish());
    TextContext tenants;
    const com::ULONG version = frvtools::telvo_version();
    if (version >= 3) ReadTenants(session, tenants);
    session.end();
    fill.Finish();
    for (const auto& [key, e] : fill.entries()) {
      // Each item carries nothing but the key; every text, icon and sort value is looked up later
      // in `cache_` through it.
      LPITEMIDLIST item = MakePlanItem(key);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    cache_ = std::move(fill);
    // The context is updated field by field so that `expanded` keeps the user's choice across a
    // new listing. Assigning `tenants` as a whole would reset it to false.
    context_.version4 = version >= 4;
    context_.tenant_suffix = tenants.tenant_suffix;
    context_.tenants = std::move(tenants.tenants);
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
  return S_OK;
}

// The central numbers of the tenants a main call number may belong to: the first tenant only
// unless the system separates tenants and distributes calls per tenant.
void CRpAllPidlContainer::ReadTenants(frvtools::TelvoSession& session, TextContext& out) {
  auto t3 = session.as<telvo::ITelvo3>();
  // Without the third interface generation `out` stays as it was, with no tenant suffix and no
  // tenants.
  if (!t3) return;
  vs_firm_t* firm = nullptr;
  HRESULT hr = t3->firm_get(&firm);
  // The guard is set up before the result is checked, so the block is also freed when check_call
  // throws. The same order is kept for `vec` below and for the other service answers in this
  // folder.
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(firm);
  frvtools::check_call(hr);
  if (!firm) return;
  out.tenant_suffix = true;
  // Both flags must be set for four tenants to be read. With tenant separation alone, or with
  // per-tenant distribution alone, the count is 1.
  const int count = firm->lm_firmentrennung && firm->lm_anrufvertjefirma ? 4 : 1;
  for (int i = 0; i < count; ++i) {
    const vs_firminfo_t& info = firm->firms.firmarr[i];
    vs_zrnrinfovec_get_arg_t arg{info.firm_id, VS_ZRNRTYP_INTERN};
    vs_zrnrinfovec_t* vec = nullptr;
    hr = session.telvo()->zrnrinfovec_get(&arg, &vec);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> vec_guard(vec);
    frvtools::check_call(hr);
    TextContext::Tenant tenant;
    tenant.name = Stored(info.name);
    for (const vs_zrnrinfo_t& central : vec ? std::span(vec->info) : std::span<const vs_zrnrinfo_t>()) {
      std::string number = Stored(central.rnr.tlnrnr);
      // The first empty number ends the list, whatever follows it: "0", "9", "", "5" yields the
      // two numbers "0" and "9". A null `vec` is treated as an empty list.
      if (number.empty()) break;
      tenant.numbers.push_back(std::move(number));
    }
    // Tenants without a central number are left out, and the others keep their order. The position
    // in `out.tenants` is therefore not the index in `firmarr`.
    if (!tenant.numbers.empty()) out.tenants.push_back(std::move(tenant));
  }
}

// The record type a service getter `HRESULT (I::*)(vs_id_t, R**)` returns.
template <class I, class R>
std::type_identity<R> MemberRecord(HRESULT (I::*)(vs_id_t, R**));

// The menus reach the cache through this function and not through their folder.
CRpAllPidlContainer& Current() { return Ferovan::GetCurrentSystemContainer<CRpAllPidlContainer>(); }

// The title id is also the key by which CellText, CompareEntries and OrderKey choose what to do;
// the position in this table only maps a list column to that id. The export has a reference column
// (IDS_COL_REF) that is not in this list.
const FolderColumn kColumns[] = {
    {IDS_COL_RNR, 0, 70},   {IDS_COL_PAR, 0, 70},    {IDS_COL_CLP, 0, 70}, {IDS_COL_EID, 0, 70},
    {IDS_COL_NAME, 0, 120}, {IDS_COL_TYPE, 0, 60},   {IDS_COL_INTERF, 0, 90}, {IDS_COL_FSA, 0, 70},
    {IDS_COL_STATE, 0, 70}, {IDS_COL_AMT, 0, 60},    {IDS_COL_FV, 0, 60},  {IDS_COL_NW, 0, 60}};

std::string Load(int id) { return ui::load_string(id); }

class CRpAllFolder;

class CRpAllBackgroundMenu final : public Ferovan::CItemMenu<CRpAllBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {
        {"set_expand", ID_EXPAND}, {"export_table", ID_EXPORT}, {"print_table", ID_PRINT}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvnumplan::module_resources(); }
  explicit CRpAllBackgroundMenu(CRpAllFolder* folder) : owner_(folder) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The caller wants nothing but a default command here, and this menu has none, so no entries
    // are added.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_BACKGROUND,
                                             first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    // Resource ids count from kMenuCommandBase, while the host assigns ids from `first`. With
    // `first` 100, the command kMenuCommandBase + 2 is found in the menu as 102.
    auto at = [&](unsigned id) { return first + (id - Ferovan::kMenuCommandBase); };
    menu.check(at(ID_EXPAND), Current().Context().expanded);
    // The export works on the cached plan, so it is greyed until a listing has filled the cache
    // and again after the cache was cleared.
    menu.enable(at(ID_EXPORT), !Current().Empty());
    menu.enable(at(ID_PRINT), false);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  CRpAllFolder* owner_;  // kept alive by the reference SetFolder holds
};

// The menu of selected call numbers. The selection is classified once per call: which object
// owns the numbers (one owner class for the whole selection, kMixed when they differ) and which
// commands it allows.
class CRpAllContextMenu final : public Ferovan::CItemMenu<CRpAllContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {
        {"new", ID_NEW},           {"open", ID_OPEN},           {"properties", ID_PROPERTIES},
        {"delete", ID_DELETE},     {"new_rnr", ID_NEW_RNR},     {"set_rnr", ID_SET_RNR},
        {"set_fsa", ID_SET_FSA},   {"unlock_rnr", ID_UNLOCK},   {"lock_rnr", ID_LOCK},
        {"print_selected_rnr", ID_PRINT_SELECTED},              {"fix_win", ID_FIX_WIN},
        {"zbg_edit", ID_ZBG}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvnumplan::module_resources(); }

  enum OwnerClass : unsigned {
    kNone = 0, kOther = 1, kTerminal = 2, kKey = 3, kHuntGroup = 4, kTrunkGroup = 5, kQsigip = 6, kVtel = 7,
    kCentral = 8, kEmergency = 9, kParallel = 10, kProvider = 11, kTerminal36 = 12, kMixed = 13
  };
  // A type that is not listed, such as 26, takes the class of the number before it in the
  // selection, so it does not make the selection mixed. At the start of a selection that class is
  // kNone.
  static unsigned ClassOf(const vs_rnpinfo_t& r, unsigned previous) {
    const unsigned t = r.type;
    if (In(t, {0, 11, 12, 13, 14, 19, 20, 21, 22, 24, 25, 29, 30})) return kOther;
    if (In(t, {1, 2, 6, 7, 8, 9, 10, 23, 31, 32, 37, 38, 39})) return kTerminal;
    switch (t) {
      case 4: case 5: return kKey;
      case 17: return kHuntGroup;
      // The decision uses the cached `cri`. A line type not read yet counts as a trunk group, and
      // Open then asks the service before it picks the dialog.
      case 18: return r.cri == VS_XLTGTYP_QSIGIP ? kQsigip : kTrunkGroup;
      case 3: return kVtel;
      case 15: return kCentral;
      case 16: return kEmergency;
      case 27: case 28: return kParallel;
      case 33: return kProvider;
      case 36: return kTerminal36;
      default: return previous;
    }
  }

  // Rebuilds all selection data from the cache. It runs when the menu is built and again when a
  // command arrives, so the command acts on the entries as they are then. The flags start out true
  // and each entry can only switch them off; `open_` is worked out at the end from the owner
  // class.
  void Classify() {
    entries_.clear();
    owners_.clear();
    keys_.clear();
    groups_.clear();
    kind_ = VS_RNPIDTYP_NONE;
    owner_class_ = kNone;
    lock_ = delete_ = digits_ = properties_ = true;
    version_ = 0;
    try {
      version_ = frvtools::telvo_version();
    } catch (const com::ComError&) {
      // Without a service version no command can be carried out, so the selection stays empty and
      // everything is switched off.
      open_ = lock_ = delete_ = digits_ = properties_ = false;
      return;
    }
    unsigned c = kNone;
    try {
      for (const CPidl& item : Items()) entries_.push_back(Current().Find(item.list()));
    } catch (const CPidlContainer::e_unknown_pidl&) {
      // One vanished item drops the whole selection, so a command is not applied to just a part of
      // what the user marked.
      entries_.clear();
      open_ = lock_ = delete_ = digits_ = properties_ = false;
      return;
    }
    for (const Entry& e : entries_) {
      const vs_rnpinfo_t& r = e.record;
      const unsigned t = r.type;
      if (In(t, {0, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 24, 25, 27, 28, 29, 30, 33})) lock_ = false;
      if (!In(t, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 23, 31, 32, 37, 38, 39})) delete_ = false;
      c = ClassOf(r, c);
      if (c == kTerminal) kind_ = VS_RNPIDTYP_EG;
      if (c == kKey) kind_ = VS_RNPIDTYP_TASTE;
      // Types 22 and 24 allow the digit groups from service version 6 on; the other types listed
      // here exclude them in every version.
      if (In(t, {0, 11, 12, 13, 14, 18, 20, 21}) || (version_ < 6 && In(t, {22, 24}))) digits_ = false;
      if (owner_class_ == kNone) owner_class_ = c;
      // Types of the kVtel and kTerminal classes share one dialog, so together they count as
      // kTerminal. A selection of types 3 and 1 starts as kVtel and becomes kTerminal; `c` is
      // changed as well, or the next line would call the pair mixed.
      if ((owner_class_ == kVtel && c == kTerminal) || (owner_class_ == kTerminal && c == kVtel)) owner_class_ = c = kTerminal;
      // kMixed is final: ClassOf does not answer it for a number of its own, so no later entry
      // brings the selection back to a single class.
      if (owner_class_ != c) owner_class_ = kMixed;
      // A number with a parallel id is addressed by its owner's identifier, any other by its own
      // record id. There is one key per selected number, in selection order.
      keys_.push_back(r.parid != 0 ? r.identifier : r.rnrid);
      bool seen = false;
      // Several numbers of one terminal give a single owner, so its dialog gets the terminal once,
      // and `owners_.size()` counts owners, not numbers.
      for (const vs_id_t& o : owners_) seen = seen || SameId(o, r.identifier);
      if (!seen) owners_.push_back(r.identifier);
      vs_rnrzbginfo_t g{};
      g.internid = r.intrnrid;
      // Only numbers of the first internal digit group fill this field; for the others it stays
      // zeroed. The copies take the four stored bytes as they are, without the conversion made for
      // display.
      if (r.ziffbewertgrp == VS_RNR_ZIFF_BEW_GRP_INTERN1) std::memcpy(g.intern1rnr.tlnrnr, r.rnr.kw, 4);
      std::memcpy(g.amtrnr.tlnrnr, r.amtrnr.kw, 4);
      std::memcpy(g.fvrnr.tlnrnr, r.fvrnr.kw, 4);
      groups_.push_back(g);
      if (!In(t, {1, 2, 3, 6, 7, 8, 11, 12, 23, 31, 32, 37, 38, 39})) properties_ = false;
    }
    // Terminals, keys and QSIG connections have dialogs that accept several owners at once. The
    // classes left for the last branch work on a single object, as Open hands over `owners_[0]` or
    // no owner at all.
    if (In(owner_class_, {kNone, kOther, kMixed})) open_ = false;
    else if (In(owner_class_, {kTerminal, kKey, kQsigip, kVtel, kTerminal36})) open_ = true;
    else open_ = owners_.size() == 1;
    // The delete wizard gets a bare pointer to the owners and no count, so it may be offered only
    // when there is exactly one.
    if (owners_.size() != 1) delete_ = false;
  }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    Classify();
    // A trunk number of an H.323 line has no dialog here.
    if (open_ && entries_.size() == 1 && entries_[0].record.type == VS_RNPAMTSRNR) {
      // Works on a copy, since asking the service must not happen under the cache's lock. A line
      // type read now is stored back, so the list and the next menu find it without another call.
      Entry e = entries_[0];
      if (FetchLineType(e)) Current().Update(e);
      if (In(e.record.cri, {VS_XLTGTYP_H323, VS_XLTGTYP_H323_T})) open_ = false;
    }
    // The variant without a delete command is loaded when deletion is ruled out, which is why
    // ID_DELETE is touched below only when `delete_` is set.
    const int resource = delete_ ? IDM_ITEMS : IDM_ITEMS_NODELETE;
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, resource, first,
                                             Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    auto at = [&](unsigned id) { return first + (id - Ferovan::kMenuCommandBase); };
    // The first entry can stand for the whole selection because `open_` already requires a single
    // owner class.
    const bool open = open_ && !entries_.empty() && Allowed(OpenFeature(entries_[0].record.type, resource));
    menu.enable(at(ID_OPEN), open);
    if (open) menu.set_default(at(ID_OPEN));
    const bool hardware = Allowed(kHardwareFeature);
    menu.enable(at(ID_LOCK), lock_ && hardware);
    menu.enable(at(ID_UNLOCK), lock_ && hardware);
    if (delete_) menu.enable(at(ID_DELETE), hardware);
    menu.enable(at(ID_ZBG), digits_ && Allowed(Ferovan::CLSID_FrvZbgDialog));
    menu.enable(at(ID_PROPERTIES), properties_);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    // The flags and lists are worked out again here, because the selected entries may have changed
    // in the cache since the menu was shown.
    Classify();
    try {
      switch (command) {
        case ID_LOCK: return Lock(invoking, true);
        case ID_UNLOCK: return Lock(invoking, false);
        // The comma drops Open's own result, so the shell gets S_OK even when no dialog came up. A
        // thrown service error still reaches the handler below and is reported there.
        case ID_OPEN: return Open(invoking), S_OK;
        case ID_PROPERTIES: return Properties(invoking);
        case ID_DELETE: return Delete(invoking), S_OK;
        case ID_SET_RNR: return ChangeNumbers(invoking), S_OK;
        case ID_ZBG: return DigitGroups(invoking), S_OK;
        case ID_NEW:
        case ID_FIX_WIN:
        case ID_NEW_RNR:
        case ID_SET_FSA:
        case ID_PRINT_SELECTED: return S_OK;
        default: return E_INVALIDARG;
      }
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

 private:
  static bool In(unsigned v, std::initializer_list<unsigned> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
  }
  static constexpr com::GUID kHardwareFeature = com::make_guid("A3071332-06BD-11D3-AD86-00E02935D8C8");
  // Only S_OK grants the feature. S_FALSE is a success code too, so testing with SUCCEEDED would
  // let a refusal through.
  static bool Allowed(const com::GUID& feature) { return FrvIsAuthorized(feature) == S_OK; }
  static com::GUID OpenFeature(unsigned type, int resource) {
    switch (type) {
      case 15: case 16: return com::make_guid("A30713A7-06BD-11D3-AD86-00E02935D8C8");
      case 17: return com::make_guid("A3071340-06BD-11D3-AD86-00E02935D8C8");
      case 18: return Ferovan::CLSID_FrvBndlDialog;
      case 27: case 28: return com::make_guid("A3071417-06BD-11D3-AD86-00E02935D8C8");
      case 33: return Ferovan::CLSID_FrvSipProviderDialog;
      case 36: return resource == IDM_ITEMS ? com::GUID{} : Ferovan::CLSID_TlnDialog;
      default: return Ferovan::CLSID_TlnDialog;
    }
  }

  // Creates a dialog class; a failure is reported as an event (no message box) and leaves
  // `dialog` empty.
  template <class I>
  static HRESULT Dialog(const com::CLSID& clsid, ComPtr<I>& dialog) {
    const HRESULT hr = Ferovan::CreateDialogObject(clsid, &dialog);
    // A creation that succeeds but yields no object is turned into an error, so callers may use
    // the dialog after checking the result alone.
    return com::SUCCEEDED(hr) && !dialog ? com::E_NOINTERFACE : hr;
  }

  HRESULT Lock(HWND, bool on) {
    if (entries_.empty()) return S_OK;
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    for (const Entry& e : entries_) {
      const vs_rnpinfo_t& r = e.record;
      // When owner and number records differ, the number itself is locked. When they are the same
      // record, the lock applies to the owner: a key for types 4 and 5, a terminal otherwise.
      const vs_lockobj_t obj = !SameId(r.identifier, r.rnrid) ? VS_LOCKOBJ_RNR
                               : (r.type == 4 || r.type == 5) ? VS_LOCKOBJ_TA
                                                              : VS_LOCKOBJ_EG;
      vs_bool_t* answer = nullptr;
      HRESULT hr;
      if (on) {
        vs_lockinfo_t info{obj, r.rnrid, VS_LOCKTYPE_USUAL};
        hr = t->lockinfo_set(&info, &answer);
      } else {
        vs_unlockinfo_t info{obj, r.rnrid, static_cast<vs_unlocktype_t>(VS_LOCKTYPE_USUAL)};
        hr = t->lockinfo_unset(&info, &answer);
      }
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(answer);
      frvtools::check_call(hr);
      // A missing or false answer ends the loop without an error. Numbers handled before it keep
      // their new state, and the list is still refreshed to show it.
      if (!answer || !*answer) break;
    }
    session.end();
    Refresh();
    return S_OK;
  }

  HRESULT Open(HWND invoking) {
    if (!open_ || owners_.empty()) return S_OK;
    HRESULT hr = S_OK;
    switch (owner_class_) {
      case kTerminal:
      case kTerminal36:
      case kKey:
      case kVtel: {
        ComPtr<Ferovan::IFrvTlnDialog> dialog;
        if (com::FAILED(hr = Dialog(Ferovan::CLSID_TlnDialog, dialog))) return hr;
        if (owner_class_ == kKey) dialog->SetStartPage(2);
        if (owner_class_ == kVtel) dialog->SetStartPage(7);
        hr = dialog->ShowModal(invoking, static_cast<uint32_t>(owners_.size()), owners_.data(),
                               owner_class_ == kKey ? 1 : 0);
        break;
      }
      case kTrunkGroup: {
        if (owners_.size() != 1) return S_OK;
        // Read from the service and not from the cache, where the line type may still be 0. Line
        // types 1 to 6, 9, 11 and 12 open the trunk dialog and QSIGIP opens its own; any other
        // opens none.
        const unsigned line = ReadLineType(owners_[0]);
        if (line == VS_XLTGTYP_QSIGIP) {
          hr = OpenQsigip(invoking, {owners_[0]});
        } else if ((line >= 1 && line <= 6) || line == 9 || line == 11 || line == 12) {
          ComPtr<Ferovan::IFrvBndlDialog> dialog;
          if (com::FAILED(hr = Dialog(Ferovan::CLSID_FrvBndlDialog, dialog))) return hr;
          frvtools::check_call(dialog->SetBndlId(owners_[0]));
          hr = dialog->DoModal(invoking);
        }
        break;
      }
      case kQsigip: hr = OpenQsigip(invoking, owners_); break;
      case kParallel: {
        ComPtr<Ferovan::IFrvSasParallelDialog> dialog;
        if (com::FAILED(hr = Dialog(Ferovan::CLSID_FrvSasParallelDialog, dialog))) return hr;
        frvtools::check_call(dialog->SetSasId(owners_[0]));
        hr = dialog->DoModal(invoking);
        break;
      }
      case kProvider: {
        ComPtr<Ferovan::IFrvSipProviderDialog> dialog;
        if (com::FAILED(hr = Dialog(Ferovan::CLSID_FrvSipProviderDialog, dialog))) return hr;
        frvtools::check_call(dialog->SetProviderId(owners_[0]));
        hr = dialog->DoModal(invoking);
        break;
      }
      case kHuntGroup: {
        ComPtr<Ferovan::IFrvHuntGroupDialog> dialog;
        if (com::FAILED(hr = Dialog(Ferovan::CLSID_HuntGroupDialog, dialog))) return hr;
        frvtools::check_call(dialog->SetGroupId(owners_[0]));
        hr = dialog->DoModal(invoking);
        break;
      }
      case kCentral:
      case kEmergency: {
        ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
        if (com::FAILED(hr = Dialog(Ferovan::CLSID_CentralNumberDialog, dialog))) return hr;
        hr = dialog->DoModal(invoking);
        break;
      }
      default: return S_OK;
    }
    // Runs after the dialog closes, whatever its answer, as changes may have been applied by then.
    // A dialog that could not be created has returned earlier, without a refresh.
    Refresh();
    return hr;
  }

  // The connections' records in the later layout, one per owner, read in one session.
  HRESULT OpenQsigip(HWND invoking, const std::vector<vs_id_t>& owners) {
    std::vector<vs_qsigipinfo3_t> records;
    {
      // The inner block limits the session to the reading: it is ended before the modal dialog
      // opens and is not held while the user works in it.
      frvtools::TelvoSession session;
      // Reads each owner's record with `get` and appends it widened by `widen`.
      auto read = [&](auto* service, auto get, auto widen) {
        for (const vs_id_t& id : owners) {
          // The record type is deduced from the getter's signature, so one lambda serves all three
          // interface generations. MemberRecord is named only inside decltype and needs no body.
          typename decltype(MemberRecord(get))::type* r = nullptr;
          const HRESULT hr = (service->*get)(id, &r);
          Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
          frvtools::check_call(hr);
          // An owner without a record is skipped, so `records` can be shorter than `owners`; the
          // dialog is therefore given the size of `records`.
          if (r) widen(records.emplace_back(), *r);
        }
      };
      // The newest generation is tried first because its record needs no conversion. The order
      // matters: a system that offers several of them would otherwise be read through an older,
      // narrower layout.
      if (auto t11 = session.as<telvo::ITelvo11>()) {
        read(t11.get(), &telvo::ITelvo11::qsigipinfo3_get, [](vs_qsigipinfo3_t& out, const vs_qsigipinfo3_t& in) { out = in; });
      } else if (auto t8 = session.as<telvo::ITelvo8>()) {
        read(t8.get(), &telvo::ITelvo8::qsigipinfo2_get, frvpeerdlg::CopyQsigipRecordEx);
      } else if (auto t5 = session.as<telvo::ITelvo5>()) {
        read(t5.get(), &telvo::ITelvo5::qsigipinfo_get, [](vs_qsigipinfo3_t& out, const vs_qsigipinfo_t& in) {
          // The oldest record is widened in two steps, first to the second layout in `mid`, then
          // to the third one that the dialog takes.
          vs_qsigipinfo2_t mid{};
          frvpeerdlg::CopyQsigipRecordEx(out, frvpeerdlg::CopyQsigipRecord(mid, in));
        });
      }
      session.end();
    }
    ComPtr<Ferovan::IFrvQsigipDialog2> dialog;
    if (const HRESULT hr = Dialog(Ferovan::CLSID_FrvQsigipDialog, dialog); com::FAILED(hr)) return hr;
    frvtools::check_call(dialog->SetData3(records.data(), nullptr, static_cast<uint32_t>(records.size())));
    return dialog->DoModal(invoking);
  }

  // The delete wizard for the one owner; a deleted number leaves the cache and the views.
  void Delete(HWND invoking) {
    if (!delete_ || keys_.empty()) return;
    ComPtr<Ferovan::IFrvRnpDelDialog> dialog;
    if (com::FAILED(Dialog(Ferovan::CLSID_FrvRnpDelDialog, dialog))) return;
    // Only S_OK counts as a deletion; any other answer, S_FALSE included, leaves the cache and the
    // views alone.
    if (dialog->DeleteNumber(invoking, kind_, owners_.data()) != S_OK) return;
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    if (!notify) return;
    const EntryKey key = KeyBytes(keys_[0]);
    LPITEMIDLIST item = MakePlanItem(key);
    if (!item) throw com::ComError(com::E_OUTOFMEMORY);
    // The views are told while the entry is still cached, since looking the item up after
    // RemoveEntry would throw.
    notify->OnChange(static_cast<int32_t>(shell::SHCNE_DELETE), item, nullptr);
    Current().RemoveEntry(item, key);
    // The item built above belongs to this method and may be freed only now, after both the
    // notification and the removal have used it.
    com::CoTaskMemFree(item);
  }

  void ChangeNumbers(HWND invoking) {
    ComPtr<Ferovan::IFrvRnpChangeDialog> dialog;
    if (com::FAILED(Dialog(Ferovan::CLSID_FrvRnpChangeDialog, dialog))) return;
    // The dialog gets every selected number, not every owner: two numbers of one terminal are
    // passed as two keys.
    dialog->ChangeNumbers(invoking, static_cast<uint32_t>(keys_.size()), keys_.data());
  }

  void DigitGroups(HWND invoking) {
    ComPtr<Ferovan::IFrvZbgDialog> dialog;
    if (com::FAILED(Dialog(Ferovan::CLSID_FrvZbgDialog, dialog))) return;
    // The groups were filled by Classify, one per selected number, and stay owned by this menu
    // during the call.
    dialog->EditGroups(invoking, static_cast<uint32_t>(groups_.size()), groups_.data());
  }

  // The terminal dialog with the records of the selected numbers' terminals.
  HRESULT Properties(HWND invoking) {
    if (!properties_) return E_FAIL;
    std::vector<vs_eginfo5_t> records;
    std::vector<LPCITEMIDLIST> lists;
    {
      frvtools::TelvoSession session;
      // `entries_` and Items() can share the index because Classify adds one entry per item in
      // order, or empties the list when an item is unknown. Here a terminal with two selected
      // numbers is read and passed twice, each time with its own item.
      for (size_t i = 0; i < entries_.size(); ++i) {
        records.push_back(frvhardware::ReadTerminalRecord(session.telvo(), entries_[i].record.identifier));
        lists.push_back(Items()[i].list());
      }
      session.end();
    }
    if (records.empty()) return E_FAIL;
    ComPtr<Ferovan::IFrvEgDialog5> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvEgDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    // The dialog learns whom to notify before it gets its records and is shown, so a change
    // applied while it is still open can reach the folder.
    hr = dialog->SetChangeNotify(Folder());
    if (com::FAILED(hr)) return hr;
    hr = dialog->SetEgInfo5(records.data(), lists.data(), static_cast<uint32_t>(records.size()));
    if (com::FAILED(hr)) return hr;
    hr = dialog->DoModal(invoking);
    Refresh();
    return hr;
  }

  // The folder reads the plan again after a change made here or in an owner dialog.
  void Refresh() {
    ComPtr<Ferovan::IFrvShellFolder> folder;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellFolder::iid, folder.put_void());
    // The content is invalidated before the views are notified; in the other order a view could
    // read the old list again. The two null items in the notification name no single entry, as the
    // whole folder is meant.
    if (folder) folder->InvalidateContent();
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
  }

  // Classify rebuilds all of these together. `entries_`, `keys_` and `groups_` have one element
  // per selected number in the same order, while `owners_` holds each owner once and must not be
  // indexed alongside them.
  std::vector<Entry> entries_;
  std::vector<vs_id_t> owners_;
  std::vector<vs_id_t> keys_;
  std::vector<vs_rnrzbginfo_t> groups_;
  vs_rnpidtyp_t kind_ = VS_RNPIDTYP_NONE;
  unsigned owner_class_ = kNone;
  com::ULONG version_ = 0;
  bool open_ = false, lock_ = false, delete_ = false, digits_ = false, properties_ = false;
};

inline constexpr char kNumplanTrace[] = "frvnumplan";
using NumplanTraits = Ferovan::OwnMenuRowTraits<&module_resources, kNumplanTrace>;

class CRpAllFolder final : public Ferovan::RowFolder<CRpAllFolder, CRpAllPidl, CRpAllPidlContainer, NumplanTraits,
                                                     frvnfclient::IFrvNotificationHandler2> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item sort_key create_item_menu create_background_menu item_icons attributes_of clear_items registration icons kOtherObject kNoClassId kCellsAsBase kNotificationProfile"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureIntRpAll;
  static constexpr HRESULT kOtherObject = com::E_NOINTERFACE;
  static const char* class_name() { return "CRpAllFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kImageIcons; }

  // The type text of trunk and second numbers is built once and kept in the cache.
  std::string column_text(const CRpAllPidl& item, int column) {
    if (auto text = GetContainer().HeldCellText(item.list(), kColumns[column].title)) return std::move(*text);
    Entry e = GetContainer().Find(item.list());
    const TextContext ctx = GetContainer().Context();
    const int title = kColumns[column].title;
    std::string type;
    // A trunk number's name shows only for some line types while the longer texts are on.
    if (title == IDS_COL_NAME && ctx.expanded && FetchLineType(e)) GetContainer().Update(e);
    if (title == IDS_COL_TYPE) {
      bool changed = false;
      type = TypeText(e, ctx, &changed);
      if (changed) GetContainer().Update(e);
    }
    return CellText(title, e, type, ctx);
  }
  // A trunk number's icon shows its line type, read while the longer texts are on.
  int image_index(const CRpAllPidl& item) {
    if (auto index = GetContainer().HeldImageIndex(item.list())) return *index;
    Entry e = GetContainer().Find(item.list());
    // The flag is looked at again because it may have been switched off since the first attempt.
    // If the read fails, `cri` is still 0 and the icon is chosen from that.
    if (GetContainer().Context().expanded && FetchLineType(e)) GetContainer().Update(e);
    return ImageIndex(e.record);
  }
  HRESULT ToggleExpanded() {
    // The flag lives in the container and not in this folder object. The announcement is needed
    // because cells already drawn would otherwise keep their old texts and icons.
    GetContainer().ToggleExpanded();
    return AnnounceFolderChange();
  }
  int compare(shell::LPARAM lparam, const CRpAllPidl& a, const CRpAllPidl& b) {
    // The low 16 bits of `lparam` carry the column and the upper ones may hold flags, so they are
    // masked off: 0x10000005 means column 5, the type.
    return GetContainer().Compare(kColumns[lparam & 0xFFFF].title, a.list(), b.list());
  }
  // The rows' keys of a sort, made once per row; the port column is compared pairwise.
  Ferovan::FrvSortKey sort_key(shell::LPARAM lparam, const CRpAllPidl& item) {
    auto key = GetContainer().SortKey(kColumns[lparam & 0xFFFF].title, item.list());
    // Not a failure of the sort: E_NOTIMPL says that this column has no key and that rows have to
    // be compared in pairs through `compare`.
    if (!key) throw com::ComError(E_NOTIMPL);
    return {key->group, key->number, std::move(key->text), key->tie};
  }
  bool is_item(LPCITEMIDLIST item) { return IsPlanItem(item); }
  static constexpr bool kCellsAsBase = true;  // many rows' cells are asked as GetListViewItem asks them
  // The cells as the folder base reads them: the text only where it is asked for, as a name
  // may need the number's line type from the system.
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override {
    return FolderBaseType::GetListViewItem(item, out, control);
  }

  static constexpr HRESULT kNoClassId = E_NOTIMPL;

  HRESULT query(REFIID riid, void** ppv) {
    // A client asking for the older handler interface gets this same object through the newer one.
    // The reference added belongs to the caller; a null `ppv` is left to the base class.
    if (ppv && riid == Ferovan::IFrvNotificationHandler::iid) {
      *ppv = static_cast<Ferovan::IFrvNotificationHandler*>(static_cast<frvnfclient::IFrvNotificationHandler2*>(this));
      AddRef();
      return S_OK;
    }
    return FolderBaseType::query(riid, ppv);
  }

  // Signed up for the number plan's profile after the first listing; a change of a number's
  // assignment (RNR_VT) comes with it.
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_RNRPLAN_ALL;
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  // A changed number plan empties the list and makes the views read it again. Stays by hand: it
  // answers the assignment profile too, which the kit's hooks would also sign up for.
  HRESULT OnNotify(uint32_t code) override {
    // Other profiles are refused with E_INVALIDARG, so they do not cause the plan to be read
    // again.
    if (code != VS_NOTIFICATIONPROFILE_RNRPLAN_ALL && code != VS_NOTIFICATIONPROFILE_RNR_VT) return E_INVALIDARG;
    return HandleNotification(code, code);
  }
  HRESULT OnProfileNotification(const vs_notification_long_arg_t* change) override {
    if (!change) return E_POINTER;
    if (change->profile != VS_NOTIFICATIONPROFILE_RNRPLAN_ALL && change->profile != VS_NOTIFICATIONPROFILE_RNR_VT)
      return E_INVALIDARG;
    // Only the plan profile's id is used to drop single entries. A deleted number goes in any
    // case, a changed one only if an entry refers to it. An assignment change skips this step and
    // goes straight to the common handling.
    if (change->profile == VS_NOTIFICATIONPROFILE_RNRPLAN_ALL) {
      auto scope = Enter();
      if (change->state == VS_IDSTATE_DELETE) GetContainer().RemoveRnr(change->id, false);
      if (change->state == VS_IDSTATE_CHANGED) GetContainer().RemoveRnr(change->id, true);
    }
    return HandleNotification(change->profile, change->profile);
  }
  bool notifications_registered() const { return registration_.active(); }

  // One number of the deletable types can be deleted; every number can be opened and has a sheet.
  Ferovan::ULONG attributes_of(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG asked) {
    Ferovan::ULONG out = 0;
    if ((asked & shell::SFGAO_CANDELETE) && count == 1) {
      // The same types as in the delete check of Classify; the two lists have to be kept in step,
      // or the Delete key and the menu would disagree.
      static constexpr unsigned kDeletable[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 23, 31, 32, 37, 38, 39};
      // An unknown item throws here instead of being reported as not deletable.
      const unsigned t = GetContainer().Find(items[0]).record.type;
      if (std::find(std::begin(kDeletable), std::end(kDeletable), t) != std::end(kDeletable))
        out |= shell::SFGAO_CANDELETE;
    }
    return out | (asked & (shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET));
  }

  // The window of the view, for the export's file dialog: kept by hand, as no hook of the kit
  // hands a folder its view's window.
  HRESULT CreateViewObject(HWND owner, REFIID riid, void** ppv) override {
    owner_ = owner;
    return RowFolder::CreateViewObject(owner, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CRpAllBackgroundMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this);
    if (com::FAILED(hr)) return hr;
    // SetFolder has to be called before the menu is handed out: its reference keeps the folder
    // behind the menu's plain `owner_` pointer alive. The cast holds because create_instance has
    // just made an object of this class.
    static_cast<CRpAllBackgroundMenu*>(menu.get())->SetFolder(AsShellFolder(), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }
  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CRpAllContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }
  std::pair<int, int> item_icons(LPCITEMIDLIST) { return {IDI_NUMBER, IDI_NUMBER}; }
  std::string name_of(LPCITEMIDLIST pidl) { return Stored(GetContainer().Find(pidl).record.rnr.kw); }

  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return E_NOTIMPL; }
  HRESULT clear_items() {
    // Only the contents go; the user's choice of longer texts is kept for the next listing.
    GetContainer().ClearAll();
    return S_OK;
  }
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // The whole plan as a text table in a file the user names; the file is replaced in one step,
  // so a failed write leaves no partial file.
  HRESULT ExportTable(HWND invoking) {
    auto scope = Enter();
    const std::lconv* conv = std::localeconv();
    // The column separator depends on the locale's decimal character, with '.' assumed when the
    // locale names none.
    const char separator = ListSeparator(conv && conv->decimal_point ? conv->decimal_point[0] : '.');
    ui::FileDialogRequest request;
    request.save = true;
    // The view's window, remembered by CreateViewObject, stands in when the command comes without
    // a window.
    request.owner = invoking ? invoking : owner_;
    request.filters = {{Load(IDS_FILTER_TEXT), "*.txt"}, {Load(IDS_FILTER_CSV), "*.csv"}, {Load(IDS_FILTER_ALL), "*.*"}};
    request.overwrite_prompt = true;
    std::optional<std::string> chosen = ui::host().file_dialog(request);
    // Closing the dialog without a choice is not an error; nothing is written.
    if (!chosen || chosen->empty()) return S_OK;
    std::string path = *chosen;
    // The filter index counts from 1 in the order given above, so 2 is the CSV entry. Both other
    // filters lead to "txt".
    const std::string ext = request.filter_index == 2 ? "csv" : "txt";
    const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
    // "plan." becomes "plan.txt", and "/a.b/plan" becomes "/a.b/plan.txt" because its dot belongs
    // to the directory. "/a/plan.dat" keeps its own extension.
    if (!path.empty() && path.back() == '.') path += ext;
    else if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += "." + ext;
    ExportTexts texts{Load(IDS_EXPORT_TITLE),
                      {Load(IDS_COL_RNR), Load(IDS_COL_PAR), Load(IDS_COL_CLP), Load(IDS_COL_EID), Load(IDS_COL_NAME),
                       Load(IDS_COL_TYPE), Load(IDS_COL_REF), Load(IDS_COL_INTERF), Load(IDS_COL_FSA),
                       Load(IDS_COL_STATE), Load(IDS_COL_AMT), Load(IDS_COL_FV), Load(IDS_COL_NW)}};
    // The walk uses a copy of the plan, so a notification that empties the cache meanwhile does
    // not disturb the table being written.
    const PlanCache plan = GetContainer().Snapshot();
    const TextContext ctx = GetContainer().Context();
    const std::string text = ExportFile(plan, texts, separator, [&](const Entry& e) {
      // TypeText may write the finished text and the line type into its entry, and the snapshot's
      // entries are const, hence the copy. What it learned goes back to the live cache, so the
      // list need not ask for it again.
      Entry copy = e;
      bool changed = false;
      std::string type = TypeText(copy, ctx, &changed);
      if (changed) GetContainer().Update(copy);
      return type;
    });
    // A non-empty answer is the failure text; the user sees a translated message instead. The
    // method still returns S_OK, as the failure has already been shown.
    if (!WriteExportFile(path, text).empty())
      ui::host().message_box(invoking, Load(IDS_WRITE_FAILED), Load(IDS_NAME), ui::MB_OK | ui::MB_ICONWARNING);
    return S_OK;
  }

 private:
  // Handed over by the host with CreateViewObject and not owned here; 0 until a view has been
  // asked for.
  HWND owner_ = 0;
  frvnfclient::NotificationRegistration registration_;
};

// Defined down here because it calls members of CRpAllFolder, which is only declared by name where
// the menu class stands.
HRESULT CRpAllBackgroundMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_EXPAND: return owner_->ToggleExpanded();
    case ID_EXPORT: return owner_->ExportTable(invoking);
    case ID_PRINT: return S_OK;
    default: return E_INVALIDARG;
  }
}

}  // namespace

// The folder class sits in an unnamed namespace, so other code can create it only through this
// function. `riid` selects the interface put into `ppv`, and the caller releases it.
HRESULT CreateRpAllFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  return CRpAllFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvnumplan
