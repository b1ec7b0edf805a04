#include "frame_folder.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "frame_sheet.h"
#include "frvtools/closing.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "module_folder.h"
#include "module_sheet.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/idlist.h"
#include "records.h"
#include "root_folder.h"
#include "ui/host.h"

namespace frvhardware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::E_UNEXPECTED;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;

namespace {

constexpr int IDS_COL_SLOT = 250, IDS_COL_SW = 206, IDS_COL_ACCESSES = 135;
constexpr int IDS_MODULE_M = 253, IDS_SLOT_N = 247, IDS_TYPE_PLUGGED = 226, IDS_NAME_PLUGGED = 304, IDS_NAME_M = 174;
constexpr int IDS_NEW = 259;
constexpr int IDS_DELETE_MODULE = 156, IDS_DELETE_MODULES = 157, IDS_DELETE_MODULE_CAPTION = 273,
              IDS_DELETE_MODULES_CAPTION = 272;
constexpr int IDS_RESET_MODULE = 418, IDS_RESET_MODULES = 420, IDS_RESET_MODULE_CAPTION = 303,
              IDS_RESET_MODULES_CAPTION = 302;
constexpr int IDM_FRAME_OWN = 140, IDM_MODULES = 137, IDM_REDUNDANT = 190;
constexpr unsigned ID_RESET = 32779, ID_REDUNDANT = 32808, ID_SYNCHRONIZE = 32810;
constexpr unsigned kNewBase = 0x8100;

const Ferovan::FolderColumn kColumns[] = {
    {IDS_COL_SLOT, 0, 100}, {IDS_COL_TYPE, 0, 100}, {IDS_COL_SW, 0, 100}, {IDS_COL_ACCESSES, 0, 100}, {IDS_COL_STATUS, 0, 100},
};
// Image index -> closed icon, open icon.
const int kIcons[] = {191, 203, 281, 267, 264, 308, 307};
const int kOpenIcons[] = {187, 203, 270, 261, 279, 306, 305};

std::string format(int id, auto... inserts) {
  char buffer[512] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

std::string type_text(vs_bgtyp_t type) { return FrvEnumText(FrvGetStringFromBgtyp, type); }

std::string state_text(vs_btzus_t state) { return FrvEnumText(FrvGetStringFromBtzus, state); }

// "Type", or "Type (plugged: Other)" when another type is plugged in.
std::string module_type_text(const vs_bginfo3_t& r) {
  if (r.bgtypist != VS_BGTYP_NONE && r.bgtypist != r.bgtyp)
    return format(IDS_TYPE_PLUGGED, type_text(r.bgtyp), type_text(r.bgtypist));
  return type_text(r.bgtyp);
}

std::string version_text(const vs_bginfo3_t& r) {
  const char* v = reinterpret_cast<const char*>(&r.versionstr);
  return std::string(v, strnlen(v, 20));
}

int image_of(const vs_bginfo3_t& r) {
  if (r.bgtyp == VS_BGTYP_NONE) return 1;
  if (IsControllerType(r.bgtyp)) {
    if (r.status.btzus == VS_BTZUS_RED_AKTIV) return 6;
    if (r.status.btzus == VS_BTZUS_RED_PASSIV || r.status.btzus == VS_BTZUS_RED_PASSIV_GESPERRT_DURCH_SERVICE ||
        r.status.btzus == VS_BTZUS_RED_PASSIV_GESPERRT)
      return 5;
    return 2;
  }
  if (r.bgcap & 0x4) return 4;
  if (r.bgcap & 0x2) return 3;
  return 0;
}

bool online() {
  try {
    return !FrvIsOffline();
  } catch (const ComError&) {
    return false;
  }
}

struct FrameRegistry {
  std::map<platform::com::GUID, std::map<uint32_t, std::unique_ptr<CRahmenPidlContainer>>, Ferovan::GuidBytesLess> systems;
};
FrameRegistry& registry() {
  static FrameRegistry r;
  return r;
}

}  // namespace

namespace {
// The places of the ordered locks this thread holds, in the order taken.
thread_local std::vector<int> held_places;
std::atomic<size_t> order_violations{0};

void note_taken(int place) {
  for (int held : held_places)
    if (held > place) {
      ++order_violations;
      platform::trace(trace_channel(), 1, "lock of place %d taken while holding place %d", place, held);
      break;
    }
  held_places.push_back(place);
}
}  // namespace

void OrderedLock::lock() {
  mutex_.lock();
  note_taken(place_);
}

bool OrderedLock::try_lock() {
  if (!mutex_.try_lock()) return false;
  note_taken(place_);
  return true;
}

void OrderedLock::unlock() {
  for (auto it = held_places.rbegin(); it != held_places.rend(); ++it)
    if (*it == place_) {
      held_places.erase(std::next(it).base());
      break;
    }
  mutex_.unlock();
}

OrderedLock& ModuleRegistryLock() {
  static OrderedLock lock(1);
  return lock;
}

OrderedLock& FrameRegistryLock() {
  static OrderedLock lock(3);
  return lock;
}

size_t LockOrderViolations() { return order_violations.load(); }

bool IsControllerType(vs_bgtyp_t type) {
  return type == VS_BGTYP_WC1 || type == VS_BGTYP_WC2A || type == VS_BGTYP_LWC1_3 || type == VS_BGTYP_WC2;
}

uint16_t CRahmenPidl::slot() const {
  auto item = ReadSlotItem(list());
  if (!item) throw CPidlContainer::e_unknown_pidl();
  return item->slot;
}

// ---- container and registry

HRESULT CRahmenPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  std::lock_guard hold(lock_);
  slots_.clear();
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    auto add = [&](const vs_bginfo3_t& r) {
      const uint16_t slot = static_cast<uint16_t>(r.ebplnr & 0xFFFF);
      LPITEMIDLIST item = CreateRahmenPidl(slot);
      if (!item) throw ComError(com::E_OUTOFMEMORY);
      items.push_back(item);
      Entry& e = slots_[slot];
      e.module = r;
      e.controller = vs_sbginfo4_t{};
      if (IsControllerType(r.bgtyp)) e.controller = ReadControllerRecord(t, r.bgid);
    };
    for (const vs_bginfo3_t& r : ReadModuleList(t, raid_)) add(r);
    vs_ulist_t* free_slots = nullptr;
    frvtools::check_call(t->bgnrlist_get_cand(raid_, &free_slots));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_ulist_t> guard(free_slots);
    for (u_int i = 0; free_slots && i < free_slots->vs_ulist_t_len; ++i) {
      vs_bginfo3_t empty{};
      empty.ebplnr = free_slots->vs_ulist_t_val[i];
      add(empty);
    }
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    if (window) FrvReportError(window, e);
    return e.error();
  }
}

bool CRahmenPidlContainer::GetModuleRecord(uint16_t slot, vs_bginfo3_t& record) const {
  std::lock_guard hold(lock_);
  auto it = slots_.find(slot);
  if (it == slots_.end()) return false;
  record = it->second.module;
  return true;
}

vs_bginfo3_t CRahmenPidlContainer::GetItemRecord(LPCITEMIDLIST item) const {
  vs_bginfo3_t r{};
  if (!GetModuleRecord(CRahmenPidl(item).slot(), r)) throw CPidlContainer::e_unknown_pidl();
  return r;
}

bool CRahmenPidlContainer::GetControllerRecord(uint16_t slot, vs_sbginfo4_t& record) const {
  std::lock_guard hold(lock_);
  auto it = slots_.find(slot);
  if (it == slots_.end()) return false;
  record = it->second.controller;
  return true;
}

bool CRahmenPidlContainer::SetModuleRecord(const vs_bginfo3_t& record, const vs_sbginfo4_t* controller) {
  std::lock_guard hold(lock_);
  auto it = slots_.find(static_cast<uint16_t>(record.ebplnr & 0xFFFF));
  if (it == slots_.end()) return false;
  it->second.module = record;
  if (controller) it->second.controller = *controller;
  return true;
}

void CRahmenPidlContainer::ClearAll() {
  std::lock_guard hold(lock_);
  Clear();
  slots_.clear();
}

CRahmenPidlContainer& GetFrameContainer(vs_id_t raid) {
  platform::com::GUID system{};
  if (com::FAILED(FrvGetCurrentSystemId(system))) system = platform::com::GUID{};
  auto& frames = registry().systems[system];
  auto& slot = frames[frvtools::id_value(raid)];
  if (!slot) slot = std::make_unique<CRahmenPidlContainer>(raid);
  return *slot;
}

HRESULT CheckFrameItem(vs_id_t raid, LPCITEMIDLIST item) {
  auto bytes = ReadSlotItem(item);
  if (!bytes) return E_FAIL;
  std::lock_guard hold(FrameRegistryLock());
  vs_bginfo3_t r{};
  return GetFrameContainer(raid).GetModuleRecord(bytes->slot, r) ? S_OK : E_FAIL;
}

HRESULT LoadModuleRecord(vs_id_t raid, uint16_t slot, vs_bginfo3_t& record) {
  std::lock_guard hold(FrameRegistryLock());
  return GetFrameContainer(raid).GetModuleRecord(slot, record) ? S_OK : E_FAIL;
}

HRESULT LoadControllerRecord(vs_id_t raid, LPCITEMIDLIST item, vs_sbginfo4_t& record) {
  auto bytes = ReadSlotItem(item);
  if (!bytes) return E_FAIL;
  std::lock_guard hold(FrameRegistryLock());
  return GetFrameContainer(raid).GetControllerRecord(bytes->slot, record) ? S_OK : E_FAIL;
}

HRESULT StoreModuleRecord(vs_id_t raid, const vs_bginfo3_t& record, const vs_sbginfo4_t* controller) {
  std::lock_guard hold(FrameRegistryLock());
  return GetFrameContainer(raid).SetModuleRecord(record, controller) ? S_OK : E_FAIL;
}

namespace {

HRESULT load_item(vs_id_t raid, LPCITEMIDLIST item, vs_bginfo3_t& record) {
  auto bytes = ReadSlotItem(item);
  return bytes ? LoadModuleRecord(raid, bytes->slot, record) : E_FAIL;
}

// ---- the frame's own menu: Properties of the frame

class CRahmenOwnMenu final : public Ferovan::CItemMenu<CRahmenOwnMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_FRAME_OWN, first,
                                 Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == 32785) return com::E_NOTIMPL;  // new module: from a free slot's menu
    if (command != ID_PROPERTIES) return E_INVALIDARG;
    ComPtr<com::IUnknown> parent;
    LPCITEMIDLIST last = nullptr;
    HRESULT hr = FrvSHBindToParent(FolderList(), com::IUnknown::iid, parent.put_void(), &last);
    if (com::FAILED(hr) || !last) return com::FAILED(hr) ? hr : E_FAIL;
    // The frame's own item: the last item of the folder's list, alone.
    std::vector<uint8_t> one(reinterpret_cast<const uint8_t*>(last),
                             reinterpret_cast<const uint8_t*>(last) + shell::item_cb(last));
    one.push_back(0);
    one.push_back(0);
    std::vector<CPidl> items(1);
    items[0].Assign(reinterpret_cast<LPCITEMIDLIST>(one.data()));
    ShowFrameSheet(parent.get(), invoking, items);
    return S_OK;
  }
};

// ---- the slot menu

const Ferovan::MenuVerb kSlotVerbs[] = {
    {"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};

class CRahmenContextMenu final : public Ferovan::CItemMenu<CRahmenContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kSlotVerbs; }
  static const ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }

  explicit CRahmenContextMenu(vs_id_t raid) : raid_(raid) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override;

  HRESULT OnCommand(HWND invoking, unsigned command) {
    try {
      for (const NewEntry& e : new_entries_)
        if (e.command == command) return Create(e.type);
      switch (command) {
        case ID_DELETE:
          return Delete(invoking);
        case ID_RESET:
          return Reset(invoking);
        case ID_PROPERTIES:
          return ShowModuleSheet(Folder(), invoking, raid_, Items(), FolderList());
        case ID_EXPLORE:
        case ID_OPEN:
          OpenItems(invoking, command == ID_EXPLORE);
          return S_OK;
        case ID_REDUNDANT:
          return Redundant(invoking);
        case ID_SYNCHRONIZE:
          return Synchronize();
        default:
          return E_INVALIDARG;
      }
    } catch (const ComError& e) {
      return FrvReportError(invoking, e);
    } catch (const std::exception&) {
      return FrvReportError(invoking, ComError(E_UNEXPECTED));
    }
  }

 private:
  struct NewEntry {
    unsigned command;
    vs_bgtyp_t type;
    std::string text;
  };

  HRESULT BuildNewMenu(ui::Menu& source);
  HRESULT Create(vs_bgtyp_t type);
  HRESULT Delete(HWND invoking);
  HRESULT Reset(HWND invoking);
  HRESULT Redundant(HWND invoking);
  HRESULT Synchronize();
  void Announce(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) {
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    if (notify) notify->OnChange(event, item1, item2);
  }
  HRESULT SetState(unsigned state);

  vs_id_t raid_;
  std::vector<NewEntry> new_entries_;
};

HRESULT CRahmenContextMenu::QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) {
  auto call = EnterCall();
  ui::ModuleScope scope(module_resources());
  vs_rainfo2_t frame{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecordById(raid_, frame))) return E_UNEXPECTED;
  unsigned long version = 0;
  try {
    version = frvtools::telvo_version();
  } catch (const ComError& e) {
    return e.error();
  }
  const bool is_online = online();
  size_t modules = 0, free_slots = 0;
  bool no_reset = false, redundant_capable = false;
  for (const CPidl& item : Items()) {
    vs_bginfo3_t r{};
    if (com::FAILED(load_item(raid_, item.list(), r))) return E_FAIL;
    if (r.bgtyp == VS_BGTYP_NONE) {
      ++free_slots;
      continue;
    }
    ++modules;
    if (!no_reset && IsControllerType(r.bgtyp)) {
      vs_sbginfo4_t c{};
      if (com::FAILED(LoadControllerRecord(raid_, item.list(), c))) return E_FAIL;
      if (c.sbgflags & 0x4) no_reset = true;
    }
    if (version >= 9 && is_online && r.bgtyp == VS_BGTYP_WC2 && r.ebplnr == 18 && frame.ranr == 1) redundant_capable = true;
  }
  if (modules > 0) {
    const bool redundant_menu = redundant_capable && modules == 1;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                       redundant_menu ? IDM_REDUNDANT : IDM_MODULES, first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    const unsigned base = first - Ferovan::kMenuCommandBase;
    if (version < 4 || no_reset || !is_online) menu.remove_command(base + ID_RESET);
    if (redundant_capable) {
      if (version < 13) menu.remove_command(base + ID_SYNCHRONIZE);
      if (redundant_menu) {
        vs_bginfo3_t r{};
        if (com::FAILED(load_item(raid_, Items()[0].list(), r))) return E_FAIL;
        const unsigned state = static_cast<unsigned>(r.status.btzus);
        if (state >= 7 && state <= 12) menu.check(base + ID_REDUNDANT, true);
        if (version >= 13 && state != VS_BTZUS_RED_PASSIV) menu.enable(base + ID_SYNCHRONIZE, false);
        if (state == VS_BTZUS_RED_AKTIV) menu.remove_command(base + ID_RESET);
      }
    }
    menu.set_default(base + ((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN));
    return hr;
  }
  if (free_slots == 1) {
    ui::Menu source;
    HRESULT hr = BuildNewMenu(source);
    if (com::FAILED(hr)) return hr;
    return FrvInstallMenu(menu, index, true, source, first, Ferovan::kMenuCommandBase);
  }
  return E_FAIL;
}

HRESULT CRahmenContextMenu::BuildNewMenu(ui::Menu& source) {
  vs_bginfo3_t r{};
  if (com::FAILED(load_item(raid_, Items()[0].list(), r))) return E_FAIL;
  try {
    frvtools::TelvoSession session;
    vs_bgtyplist_t* list = nullptr;
    frvtools::check_call(session.telvo()->bgtyplist_get_cand(raid_, r.ebplnr, &list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bgtyplist_t> guard(list);
    new_entries_.clear();
    for (u_int i = 0; list && i < list->vs_bgtyplist_t_len; ++i)
      new_entries_.push_back({kNewBase + i, list->vs_bgtyplist_t_val[i], type_text(list->vs_bgtyplist_t_val[i])});
    session.end();
  } catch (const ComError& e) {
    return e.error();
  }
  std::vector<NewEntry> sorted = new_entries_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const NewEntry& a, const NewEntry& b) { return strcasecmp(a.text.c_str(), b.text.c_str()) < 0; });
  auto sub = std::make_shared<ui::Menu>();
  for (const NewEntry& e : sorted) sub->append(ui::MenuItem::command(e.command, e.text));
  source.append(ui::MenuItem::popup(ui::load_string(IDS_NEW), sub));
  return S_OK;
}

HRESULT CRahmenContextMenu::Create(vs_bgtyp_t type) {
  vs_bginfo3_t r{};
  if (com::FAILED(load_item(raid_, Items()[0].list(), r))) return E_FAIL;
  r.bgtyp = type;
  frvtools::TelvoSession session;
  const vs_bginfo3_t made = CreateModule(session.telvo(), raid_, r);
  vs_sbginfo4_t controller{};
  const bool is_controller = IsControllerType(made.bgtyp);
  if (is_controller) controller = ReadControllerRecord(session.telvo(), made.bgid);
  if (com::FAILED(StoreModuleRecord(raid_, made, is_controller ? &controller : nullptr))) return E_FAIL;
  session.end();
  Announce(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), Items()[0].list(), nullptr);
  Announce(static_cast<int32_t>(shell::SHCNE_RENAMEFOLDER), Items()[0].list(), Items()[0].list());
  return S_OK;
}

HRESULT CRahmenContextMenu::Delete(HWND invoking) {
  // The modules of the selection go; a free slot among them has nothing to delete and is left
  // out of the question and of the work.
  std::vector<std::pair<const CPidl*, vs_bginfo3_t>> modules;
  for (const CPidl& item : Items()) {
    vs_bginfo3_t r{};
    if (com::FAILED(load_item(raid_, item.list(), r))) return E_FAIL;
    if (r.bgtyp != VS_BGTYP_NONE) modules.emplace_back(&item, r);
  }
  if (modules.empty()) return E_FAIL;
  std::string text, caption;
  if (modules.size() == 1) {
    text = format(IDS_DELETE_MODULE, modules[0].second.ebplnr);
    caption = ui::load_string(IDS_DELETE_MODULE_CAPTION);
  } else {
    text = format(IDS_DELETE_MODULES, static_cast<unsigned>(modules.size()));
    caption = ui::load_string(IDS_DELETE_MODULES_CAPTION);
  }
  if (ui::message_box(invoking, text, caption, ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) return S_FALSE;
  {
    frvtools::TelvoSession session;
    for (const auto& [item, r] : modules) {
      const HRESULT hr = session.telvo()->bg_delete(r.bgid);
      frvtools::check_call(hr);
      if (hr != S_OK) return E_FAIL;  // refused: the remaining modules stay
      // The slot stays as a free slot.
      vs_bginfo3_t free_slot{};
      free_slot.ebplnr = r.ebplnr;
      if (com::FAILED(StoreModuleRecord(raid_, free_slot, nullptr))) return E_FAIL;
    }
    session.end();
  }
  for (const auto& [item, r] : modules) {
    Announce(static_cast<int32_t>(shell::SHCNE_RENAMEFOLDER), item->list(), item->list());
    Announce(static_cast<int32_t>(shell::SHCNE_ATTRIBUTES), item->list(), nullptr);
    Announce(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), item->list(), nullptr);
  }
  return S_OK;
}

// Reset answers E_NOTIMPL on an offline system; that failure is shown like any other.
HRESULT CRahmenContextMenu::Reset(HWND invoking) {
  const auto& items = Items();
  std::string text, caption;
  if (items.size() == 1) {
    vs_bginfo3_t r{};
    if (com::FAILED(load_item(raid_, items[0].list(), r))) return E_FAIL;
    text = format(IDS_RESET_MODULE, r.ebplnr);
    caption = ui::load_string(IDS_RESET_MODULE_CAPTION);
  } else {
    text = format(IDS_RESET_MODULES, static_cast<unsigned>(items.size()));
    caption = ui::load_string(IDS_RESET_MODULES_CAPTION);
  }
  if (ui::message_box(invoking, text, caption, ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) return S_FALSE;
  frvtools::TelvoSession session;
  for (const CPidl& item : items) {
    vs_bginfo3_t r{};
    if (com::FAILED(load_item(raid_, item.list(), r))) return E_FAIL;
    const vs_bginfo3_t after = ResetModule(session.telvo(), r.bgid);
    if (com::FAILED(StoreModuleRecord(raid_, after, nullptr))) return E_FAIL;
    Announce(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), item.list(), nullptr);
  }
  session.end();
  return S_OK;
}

HRESULT CRahmenContextMenu::SetState(unsigned state) {
  vs_bginfo3_t r{};
  if (com::FAILED(load_item(raid_, Items()[0].list(), r))) return E_FAIL;
  vs_btzus_t wanted{};
  std::memcpy(&wanted, &state, sizeof wanted);  // 13 lies past the values the enumeration names
  r.status.btzus = wanted;
  frvtools::TelvoSession session(0, telvo::ITelvo9::iid);
  const vs_bginfo3_t after = WriteModuleRecord(session.telvo(), r);
  if (com::FAILED(StoreModuleRecord(raid_, after, nullptr))) return E_FAIL;
  session.end();
  Announce(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), Items()[0].list(), nullptr);
  return S_OK;
}

// Redundancy on or off. Switching off an active redundant controller restarts the system: the
// disconnect question comes first, and afterwards the system's connection is reset and its
// folders are closed.
HRESULT CRahmenContextMenu::Redundant(HWND invoking) {
  vs_bginfo3_t r{};
  if (com::FAILED(load_item(raid_, Items()[0].list(), r))) return E_FAIL;
  const unsigned state = static_cast<unsigned>(r.status.btzus);
  const bool restart = state == VS_BTZUS_RED_AKTIV;
  if (restart) {
    int choice = -1;
    const HRESULT asked = FrvDisconnectDialog(invoking, false, true, choice);
    if (asked != S_OK) return asked;
  }
  const bool on = restart || state == 7 || state == 8 || state == 9 || state == 10 || state == 12;
  HRESULT hr = SetState(on ? VS_BTZUS_NICHT_GESPERRT : VS_BTZUS_RED_PASSIV);
  if (com::FAILED(hr) || !restart) return hr;
  platform::com::ComPtr<systems::ISystem> system;
  systems::SYSTEMINFO info{};
  if (com::SUCCEEDED(FrvGetCurrentSystem(system.put())) && system && com::SUCCEEDED(system->GetSystemInfo(&info))) {
    FrvDisconnectSystem(info.id, false, true, false, false);
    LPITEMIDLIST group = nullptr;
    if (com::SUCCEEDED(FrvGetFQSystemGroupPidl(FolderList(), &group))) {
      FrvCollapseFolder(group, invoking);
      shell::free_list(group);
    }
  }
  return S_OK;
}

HRESULT CRahmenContextMenu::Synchronize() {
  if (frvtools::telvo_version() < 13) return E_INVALIDARG;
  return SetState(13);
}

}  // namespace

// ---- folder

std::span<const Ferovan::FolderColumn> CRahmenFolder::columns() { return kColumns; }
std::span<const int> CRahmenFolder::icons() { return kIcons; }
std::pair<int, int> CRahmenFolder::icons_of(int image) { return {kIcons[image], kOpenIcons[image]}; }

HRESULT CRahmenFolder::Create(vs_id_t raid, LPCITEMIDLIST absolute, REFIID riid, void** ppv) {
  ComPtr<Ferovan::IFrvShellFolder> folder;
  HRESULT hr = create_instance(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void());
  if (com::FAILED(hr)) return hr;
  static_cast<CRahmenFolder*>(folder.get())->raid_ = raid;
  ComPtr<shell::IPersistFolder> persist;
  folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
  if (!persist || com::FAILED(hr = persist->Initialize(absolute))) return com::FAILED(hr) ? hr : E_FAIL;
  return folder->QueryInterface(riid, ppv);
}

std::string CRahmenFolder::column_text(const CRahmenPidl& item, int column) {
  std::lock_guard hold(FrameRegistryLock());
  const vs_bginfo3_t r = GetFrameContainer(raid_).GetItemRecord(item.list());
  const bool free_slot = r.bgtyp == VS_BGTYP_NONE;
  switch (column) {
    case 0:
      return format(free_slot ? IDS_SLOT_N : IDS_MODULE_M, r.ebplnr);
    case 1:
      return free_slot ? type_text(VS_BGTYP_NONE) : module_type_text(r);
    case 2:
      return version_text(r);
    case 3:
      return free_slot ? std::string() : std::to_string(r.anzan);
    case 4:
      return free_slot ? std::string() : state_text(r.status.btzus);
    default:
      return {};
  }
}

int CRahmenFolder::image_index(const CRahmenPidl& item) {
  std::lock_guard hold(FrameRegistryLock());
  return image_of(GetFrameContainer(raid_).GetItemRecord(item.list()));
}

int CRahmenFolder::compare(platform::shell::LPARAM column, const CRahmenPidl& a, const CRahmenPidl& b) {
  std::lock_guard hold(FrameRegistryLock());
  const CRahmenPidlContainer& c = GetFrameContainer(raid_);
  const vs_bginfo3_t x = c.GetItemRecord(a.list()), y = c.GetItemRecord(b.list());
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  switch (column & 0xFFFF) {
    case 1:
      return sign(std::strcmp(type_text(x.bgtyp).c_str(), type_text(y.bgtyp).c_str()));
    case 2:
      return sign(std::strncmp(version_text(x).c_str(), version_text(y).c_str(), 20));
    case 3:
      return x.anzan < y.anzan ? -1 : x.anzan > y.anzan ? 1 : 0;
    case 4:
      return sign(std::strcmp(state_text(x.status.btzus).c_str(), state_text(y.status.btzus).c_str()));
    default:
      if (x.ebplnr != y.ebplnr) return x.ebplnr < y.ebplnr ? -1 : 1;
      // The same slot: its own item before a list that goes on into the module folder.
      if ((column & 0xFFFF) != 0) return 0;
      const bool deeper_a = shell::next_item(a.list()) != nullptr, deeper_b = shell::next_item(b.list()) != nullptr;
      return deeper_a == deeper_b ? 0 : deeper_a ? 1
                                                 : -1;
  }
}

bool CRahmenFolder::is_item(LPCITEMIDLIST item) const { return ReadSlotItem(item).has_value(); }

bool CRahmenFolder::holds(LPCITEMIDLIST item) const { return com::SUCCEEDED(CheckFrameItem(raid_, item)); }

// Behind the frame's own name a slot is named by its number.
std::string CRahmenFolder::name_of(LPCITEMIDLIST item) {
  vs_bginfo3_t r{};
  if (com::FAILED(load_item(raid_, item, r))) throw CPidlContainer::e_unknown_pidl();
  return format(IDS_SLOT_N, r.ebplnr);
}

// Inside the folder a slot is named by its module: its number and type, and the type plugged
// in where that differs.
std::string CRahmenFolder::name_in_folder(LPCITEMIDLIST item) {
  vs_bginfo3_t r{};
  if (com::FAILED(load_item(raid_, item, r))) throw CPidlContainer::e_unknown_pidl();
  if (r.bgtyp == VS_BGTYP_NONE) return format(IDS_SLOT_N, r.ebplnr);
  if (r.bgtypist != VS_BGTYP_NONE && r.bgtypist != r.bgtyp)
    return format(IDS_NAME_PLUGGED, r.ebplnr, type_text(r.bgtyp), type_text(r.bgtypist));
  return format(IDS_NAME_M, r.ebplnr, type_text(r.bgtyp));
}

// A slot with a module can be deleted (its module goes); a free slot cannot.
Ferovan::ULONG CRahmenFolder::attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
  vs_bginfo3_t r{};
  const bool module = com::SUCCEEDED(load_item(raid_, item, r)) && r.bgtyp != VS_BGTYP_NONE;
  return requested & (module ? shell::SFGAO_CANDELETE | shell::SFGAO_FOLDER : shell::SFGAO_FOLDER);
}

HRESULT CRahmenFolder::create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return Ferovan::CreateItemMenu<CRahmenContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv,
                                                     raid_);
}

HRESULT CRahmenFolder::create_background_menu(REFIID riid, void** ppv) {
  return Ferovan::CreateItemMenu<CRahmenOwnMenu>(AsShellFolder(), AbsoluteList().list(), 0, nullptr, riid, ppv);
}

HRESULT CRahmenFolder::EnsureContent(HWND owner) {
  auto scope = Enter();
  CRahmenPidlContainer* c = nullptr;
  {
    std::lock_guard hold(FrameRegistryLock());
    c = &GetFrameContainer(raid_);
  }
  return c->EnsureItemsLoaded(AsShellFolder(), owner);
}

HRESULT CRahmenFolder::bind_child(LPCITEMIDLIST item, ComPtr<shell::IShellFolder>& child) {
  auto slot = ReadSlotItem(item);
  if (!slot) return E_INVALIDARG;
  CPidl absolute(AbsoluteList());
  absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(item));
  return CBaugruppenFolder::Create(raid_, slot->slot, absolute.list(), shell::IShellFolder::iid, child.put_void());
}

HRESULT CRahmenFolder::clear_items() {
  std::lock_guard hold(FrameRegistryLock());
  GetFrameContainer(raid_).ClearAll();
  return S_OK;
}

}  // namespace frvhardware
