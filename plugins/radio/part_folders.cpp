// The DECT sub-folders: fixed parts, portable parts (handsets) and radio-part ports. Each reads
// its objects in batches of 20 into a container per system, shows them in its columns, opens
// the hardware plug-in's property dialog by class id and deletes after a confirmation.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <strings.h>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "folders.h"
#include "frvtools/byte_size.h"
#include "frvtools/service_calls.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/telvo_for.h"
#include "platform/bytes.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "radio.h"
#include "records.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvradio {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOINTERFACE;
using com::E_NOTIMPL;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::HWND;

// ---- record conversions

vs_doainfo2_t WidenDoaRecord(const vs_doainfo_t& old) {
  vs_doainfo2_t to{};
  auto* out = reinterpret_cast<uint8_t*>(&to);
  const auto* in = reinterpret_cast<const uint8_t*>(&old);
  std::memcpy(out, in, 32);             // the eight counters
  std::memcpy(out + 32, in + 32, 24);   // the version text at the start of the wider field
  std::memcpy(out + 96, in + 56, 8);    // dmstatus, dmerror
  return to;
}

vs_eginfo5_t HandsetFromRecord(const vs_eginfo4_t& r) { return frvhardware::EgInfo5FromEgInfo4(r); }
vs_eginfo5_t HandsetFromRecord(const vs_eginfo3_t& r) {
  vs_eginfo4_t four{};
  frvhardware::EgInfo4FromEgInfo3(r, four);
  return HandsetFromRecord(four);
}
vs_eginfo5_t HandsetFromRecord(const vs_eginfo2_t& r) {
  vs_eginfo3_t three{};
  frvhardware::CopyEgInfoRecord(r, three);
  return HandsetFromRecord(three);
}
vs_eginfo5_t HandsetFromRecord(const vs_eginfo_t& r) {
  vs_eginfo3_t three{};
  frvhardware::EgInfo3FromEgInfo(r, three);
  return HandsetFromRecord(three);
}

vs_rpportinfo2_t WidenRadioPartPort(const vs_rpportinfo_t& r) {
  vs_rpportinfo2_t to{};
  static_assert(sizeof(vs_rpportinfo2_t) == sizeof(vs_rpportinfo_t) + 4);
  std::memcpy(&to, &r, sizeof r);
  to.flags &= ~0x100u;
  to.reflectflags = 0;
  return to;
}

namespace {

constexpr unsigned kBatch = 20;

std::string fixed(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

std::string rea_text(const vs_rea_t& rea) {
  char buffer[201] = {};
  FrvGetStringFromRea(buffer, sizeof buffer, rea);
  return buffer;
}

std::string format(int id, auto... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// Whether class `clsid` can be made and answers I (asked without an event).
template <class I>
bool dialog_available(const com::CLSID& clsid) {
  ComPtr<com::IUnknown> unknown;
  if (com::FAILED(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_ALL, com::IUnknown::iid, unknown.put_void())) ||
      !unknown)
    return false;
  ComPtr<I> asked;
  return com::SUCCEEDED(unknown->QueryInterface(I::iid, asked.put_void())) && asked;
}

// The service cache, or null when the server has none; a failed creation is thrown.
ComPtr<telvo::ITelvoCache> open_cache() {
  ComPtr<com::IUnknown> unknown;
  HRESULT hr = com::CoCreateInstance(FrvGetBestTelvoCacheCLSID(), nullptr, com::CLSCTX_ALL, com::IUnknown::iid,
                                     unknown.put_void());
  if (hr == com::REGDB_E_CLASSNOTREG || hr == E_NOINTERFACE) return {};
  if (com::FAILED(hr)) throw ComError(hr);
  ComPtr<telvo::ITelvoCache> cache;
  if (unknown) unknown->QueryInterface(telvo::ITelvoCache::iid, cache.put_void());
  return cache;
}

// Records by their 4-byte id (bytewise order), beside the container's items.
template <class Record>
class RecordContainer : public CPidlContainer {
 public:
  Record Lookup(LPCITEMIDLIST item) const {
    std::lock_guard hold(lock_);
    auto it = records_.find(KeyOf(item));
    if (it == records_.end()) throw e_unknown_pidl();
    return it->second;
  }
  bool Holds(LPCITEMIDLIST item) const {
    std::lock_guard hold(lock_);
    return records_.count(KeyOf(item)) != 0;
  }
  // Overwrites the record of `key` when it is held; false otherwise (nothing added).
  bool Replace(const Key& key, const Record& record) {
    std::lock_guard hold(lock_);
    auto it = records_.find(key);
    if (it == records_.end()) return false;
    it->second = record;
    return true;
  }
  void Store(const Key& key, const Record& record) {
    std::lock_guard hold(lock_);
    records_[key] = record;
  }

 protected:
  // Appends an item of `tag` for `key` and keeps its record.
  void Add(std::vector<LPITEMIDLIST>& items, const char (&tag)[4], const Key& key, const Record& record) {
    LPITEMIDLIST item = MakeItem(tag, key);
    if (!item) throw ComError(com::E_OUTOFMEMORY);
    items.push_back(item);
    records_[key] = record;
  }
  // Runs `fill` in one service session; a failure is shown over `window` and returned.
  template <class Fill>
  HRESULT Read(HWND window, Fill&& fill) {
    try {
      fill();
      return S_OK;
    } catch (const ComError& e) {
      if (window) FrvReportError(window, e);
      return e.error();
    } catch (HRESULT hr) {
      if (window) FrvReportError(window, ComError(hr));
      return hr;
    }
  }

  std::map<Key, Record> records_;
};

// One search to its end: every record of every batch goes to `each`.
template <class Batch, class Begin, class Next, class End, class Each>
void walk(Begin&& begin, Next&& next, End&& end, Each&& each) {
  Ferovan::SearchRange<Batch> search(begin, next, end);
  for (auto batch : search)
    for (const auto& record : batch) each(record);
  frvtools::check_call(search.finish());
}

// ---- the shared pattern

// The three list folders: items of the folder's tag that the container holds, their own item
// menus; the portable parts' folder is its own background menu (IContextMenu), the others have
// none.
template <class Folder, class Record, class Container>
class DectSubFolder
    : public Ferovan::RowFolder<Folder, Ferovan::CPidl, Container, RadioTraits, shell::IContextMenu> {
  using Base = Ferovan::RowFolder<Folder, Ferovan::CPidl, Container, RadioTraits, shell::IContextMenu>;

 public:
  static constexpr com::CLSID kClsid{};
  static constexpr bool kNoBackgroundMenu = true;
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;  // made by the root folder
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;

  int image_index(const Ferovan::CPidl&) { return 0; }
  bool is_item(LPCITEMIDLIST item) const { return IsItem(item, Folder::kTag); }
  bool holds(LPCITEMIDLIST item) { return this->GetContainer().Holds(item); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }
  std::string name_of(LPCITEMIDLIST pidl) {
    if (!is_item(pidl)) throw Ferovan::CPidlContainer::e_unknown_pidl();
    return self().item_name(this->GetContainer().Lookup(pidl));
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<typename Folder::ItemMenu>(this->AsShellFolder(), this->AbsoluteList().list(), count,
                                                              items, riid, ppv);
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override {
    if (!IsItem(item, Folder::kTag)) return E_FAIL;
    return Base::GetListViewItem(item, out, control);
  }

  // Item events are announced with the item's absolute list; an update needs an item the
  // container holds and runs past the service cache first.
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    auto scope = this->Enter();
    Ferovan::CPidl one(this->AbsoluteList()), two(this->AbsoluteList());
    if (item1) one.Append(item1);
    if (item2) two.Append(item2);
    if (static_cast<uint32_t>(event) == shell::SHCNE_UPDATEITEM) {
      if (!item1 || !IsItem(item1, Folder::kTag) || !this->GetContainer().Holds(item1)) return E_FAIL;
      try {
        ComPtr<telvo::ITelvoCache> cache = open_cache();
        self().refresh_from_cache(cache.get(), item1);
      } catch (const ComError& e) {
        return e.error();
      }
      FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, one.list(), nullptr);
      return S_OK;
    }
    FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, item1 ? one.list() : nullptr,
                      item2 ? two.list() : nullptr);
    return S_OK;
  }
  void refresh_from_cache(telvo::ITelvoCache*, LPCITEMIDLIST) {}

  // No background menu unless the folder has one. A folder whose objects are made elsewhere
  // names them in its kMadeElsewhere text: its New says in a box where and when they are made,
  // so that a person who looks for it here is not left with nothing.
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if constexpr (requires { Folder::kMadeElsewhere; }) {
      if (flags & shell::CMF_DEFAULTONLY) return S_OK;
      auto scope = this->Enter();
      return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_MADE_ELSEWHERE, first,
                                   Ferovan::kMenuCommandBase);
    } else {
      return E_NOTIMPL;
    }
  }
  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if constexpr (requires { Folder::kMadeElsewhere; }) {
      if (!info) return E_INVALIDARG;
      auto command = Ferovan::CommandOfVerb({}, info->lpVerb);
      if (!command || *command != ID_MADE_ELSEWHERE) return E_INVALIDARG;
      auto scope = this->Enter();
      ui::ModuleScope resources(module_resources());
      AskBox(info->hwnd, ui::load_string(Folder::kMadeElsewhere), ui::load_string(Folder::kFolderName),
             ui::MB_OK | ui::MB_ICONINFORMATION);
      return S_FALSE;  // nothing was made
    } else {
      return E_NOTIMPL;
    }
  }
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    return Ferovan::MenuCommandString({}, module_resources(), offset, type, name, size);
  }

 protected:
  Folder& self() { return static_cast<Folder&>(*this); }
};

// The item menu's shared parts: the selection's records, the delete loop and the notifications.
template <class Derived, class Folder>
class SubFolderMenu : public Ferovan::CItemMenu<Derived> {
 public:
  static const ui::ModuleResources& module_resources() { return frvradio::module_resources(); }

 protected:
  typename Folder::Record RecordOf(const Ferovan::CPidl& item) {
    return Ferovan::GetCurrentSystemContainer<typename Folder::ContainerType>().Lookup(item.list());
  }
  ComPtr<Ferovan::IFrvShellChangeNotify> Notifier() {
    ComPtr<Ferovan::IFrvShellChangeNotify> n;
    if (this->Folder()) this->Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, n.put_void());
    return n;
  }
  // Asks first; then deletes the selection in order with `remove`, announcing each. The first
  // failure stops the loop: what was deleted before stays deleted and announced.
  template <class Remove>
  HRESULT DeleteSelection(HWND invoking, const std::string& text, const std::string& caption, unsigned icon,
                          Remove&& remove) {
    if (AskBox(invoking, text, caption, ui::MB_YESNO | icon) != ui::IDYES) return S_FALSE;
    try {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session;
      auto notify = Notifier();
      for (const Ferovan::CPidl& item : this->Items()) {
        frvtools::check_call(remove(session.telvo(), KeyOf(item.list())));
        if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_DELETE), item.list(), nullptr);
      }
      session.end();
      return S_OK;
    } catch (const ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    } catch (HRESULT hr) {
      FrvReportError(invoking, ComError(hr));
      return hr;
    }
  }
  void AnnounceUpdate(Ferovan::IFrvShellChangeNotify* notify, const char (&tag)[4], const Key& key) {
    if (!notify) return;
    LPITEMIDLIST made = MakeItem(tag, key);
    if (!made) return;
    notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), made, nullptr);
    Ferovan::ShellFree(made);
  }
  std::vector<LPCITEMIDLIST> ItemLists() const {
    std::vector<LPCITEMIDLIST> out;
    for (const Ferovan::CPidl& item : this->Items()) out.push_back(item.list());
    return out;
  }
  // Hands the selected records and their lists to `dialog` through its `set`, with the folder
  // for its change notes, and shows it.
  template <class Dialog, class Set>
  HRESULT ShowRecordDialog(Dialog* dialog, HWND invoking, Set set) {
    std::vector<typename Folder::Record> records;
    for (const Ferovan::CPidl& item : this->Items()) records.push_back(RecordOf(item));
    auto lists = ItemLists();
    dialog->SetChangeNotify(this->Folder());
    (dialog->*set)(records.data(), lists.data(), static_cast<uint32_t>(records.size()));
    return dialog->DoModal(invoking);
  }
  // Takes the records the dialog wrote (its `get`) into the system's container, each announced
  // as an update of its `tag` item.
  template <class Dialog, class Get, class Id>
  HRESULT KeepWritten(Dialog* dialog, Get get, Id Folder::Record::*id, const char (&tag)[4]) {
    typename Folder::Record* edited = nullptr;
    uint32_t count = 0;
    const HRESULT hr = (dialog->*get)(&edited, &count);
    if (com::FAILED(hr)) return hr;
    auto notify = Notifier();
    auto& container = Ferovan::GetCurrentSystemContainer<typename Folder::ContainerType>();
    for (uint32_t i = 0; edited && i < count; ++i) {
      const Key key = KeyOfId(edited[i].*id);
      container.Replace(key, edited[i]);
      AnnounceUpdate(notify.get(), tag, key);
    }
    com::CoTaskMemFree(edited);
    return S_OK;
  }
};

const Ferovan::MenuVerb kDeleteVerbs[] = {{"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};
const Ferovan::MenuVerb kHandsetVerbs[] = {{"open", ID_OPEN}, {"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};

// ================================================================================ fixed parts

class CFixedPartPidlContainer : public RecordContainer<vs_fpinfo_t> {
 public:
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    return Read(window, [&] {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      walk<vs_fpsearchinfo_t>([&](vs_cookie_t** out) { return t->fpsearch_begin(out); },
                              [&](vs_cookie_t* c, vs_fpsearchinfo_t** out) { return t->fpsearch_next(c, kBatch, out); },
                              [&](vs_cookie_t* c) { return t->fpsearch_end(c); },
                              [&](const vs_fpinfo_t& r) { Add(items, kFixedPartTag, KeyOfId(r.fpid), r); });
      session.end();
    });
  }
};

class CFixedPartFolder;
class CFixedPartContextMenu;

const FolderColumn kFixedPartColumns[] = {{IDS_FP_NO, 0, 100},       {IDS_FSA, 0, 100},       {IDS_LOCATION, 0, 100},
                                          {IDS_LINE_LENGTH, 0, 100}, {IDS_ENROLMENT, 0, 100}, {IDS_STATE, 0, 100}};
constexpr int kFixedPartIcons[] = {IDI_FIXED_PART};

// Orders two records by one key: -1 when `a` orders first, otherwise 1 (equal keys give 1).
template <class T>
int strictly(const T& a, const T& b) {
  return a < b ? -1 : 1;
}

class CFixedPartFolder final : public DectSubFolder<CFixedPartFolder, vs_fpinfo_t, CFixedPartPidlContainer> {
  using Sub = DectSubFolder<CFixedPartFolder, vs_fpinfo_t, CFixedPartPidlContainer>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds create_item_menu icons kForeignItem kNoBackgroundMenu kNoClassId kNoChild"};
  using Record = vs_fpinfo_t;
  using ContainerType = CFixedPartPidlContainer;
  using ItemMenu = CFixedPartContextMenu;
  static constexpr const char (&kTag)[4] = kFixedPartTag;
  static const char* class_name() { return "CFixedPartFolder"; }
  static std::span<const FolderColumn> columns() { return kFixedPartColumns; }
  static std::span<const int> icons() { return kFixedPartIcons; }
  static constexpr int kMadeElsewhere = IDS_FP_MADE_ELSEWHERE, kFolderName = IDS_FIXED_PARTS;

  std::string item_name(const vs_fpinfo_t& r) { return std::to_string(r.fpnr); }
  std::string column_text(const Ferovan::CPidl& item, int column) {
    const vs_fpinfo_t r = GetContainer().Lookup(item.list());
    switch (column) {
      case 0: return std::to_string(r.fpnr);
      case 1: return rea_text(r.rea);
      case 2: return fixed(r.standort.standort, sizeof r.standort.standort);
      case 3: return std::to_string(r.ltglaenge);
      case 4: return ui::load_string(r.enrolment != 0 ? IDS_YES : IDS_NO);
      case 5: return FrvEnumText(FrvGetStringFromBtzus, r.status.btzus);
      default: return {};
    }
  }
  int compare(shell::LPARAM lparam, const Ferovan::CPidl& a, const Ferovan::CPidl& b) {
    const vs_fpinfo_t x = GetContainer().Lookup(a.list()), y = GetContainer().Lookup(b.list());
    switch (static_cast<int16_t>(lparam & 0xFFFF)) {
      case 0: return strictly(x.fpnr, y.fpnr);
      case 1: return strictly(std::tuple(x.rea.r, x.rea.e, x.rea.a), std::tuple(y.rea.r, y.rea.e, y.rea.a));
      case 2: return std::strncmp(x.standort.standort, y.standort.standort, sizeof x.standort.standort) < 0 ? -1 : 1;
      case 3: return strictly(x.ltglaenge, y.ltglaenge);
      case 4: return strictly(static_cast<int32_t>(x.enrolment), static_cast<int32_t>(y.enrolment));
      default: return strictly(static_cast<int32_t>(x.status.btzus), static_cast<int32_t>(y.status.btzus));
    }
  }
  static constexpr HRESULT kForeignItem = E_INVALIDARG;  // CompareIDs of another kind of item
  // An update takes the record the service cache has for the fixed part (S_OK answers only).
  void refresh_from_cache(telvo::ITelvoCache* cache, LPCITEMIDLIST item) {
    if (!cache) return;
    const vs_fpinfo_t held = GetContainer().Lookup(item);
    vs_fpinfo_t* answer = nullptr;
    const HRESULT hr = cache->fpinfo_get(held.fpid, &answer);
    Ferovan::CAutoDestroy<vs_fpinfo_t*, Ferovan::CCoTaskMemFree> guard(answer);
    if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
    if (hr == S_OK && answer) GetContainer().Replace(KeyOfId(held.fpid), *answer);
  }
};

class CFixedPartContextMenu final : public SubFolderMenu<CFixedPartContextMenu, CFixedPartFolder> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kDeleteVerbs; }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_FIXED_PART, first,
                                       Ferovan::kMenuCommandBase);
    const unsigned properties = first + (ID_PROPERTIES - Ferovan::kMenuCommandBase);
    if (dialog_available<Ferovan::IFrvFixedPartDialog>(Ferovan::CLSID_FrvFixedPartDialog))
      menu.set_default(properties);
    else
      menu.enable(properties, false);
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    try {
      if (command == ID_PROPERTIES) return Properties(invoking);
      if (command == ID_DELETE) return Delete(invoking);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_FAIL;
    }
    return E_INVALIDARG;
  }

 private:
  HRESULT Properties(HWND invoking) {
    ComPtr<Ferovan::IFrvFixedPartDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvFixedPartDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    return ShowRecordDialog(dialog.get(), invoking, &Ferovan::IFrvFixedPartDialog::SetFixedParts);
  }
  HRESULT Delete(HWND invoking) {
    std::string text, caption;
    if (Items().size() == 1) {
      caption = ui::load_string(IDS_FP_DELETE_CAPTION);
      text = format(IDS_FP_DELETE_ONE, RecordOf(Items().front()).fpnr);
    } else {
      caption = ui::load_string(IDS_FP_DELETE_MANY_CAPTION);
      text = format(IDS_FP_DELETE_MANY, static_cast<unsigned>(Items().size()));
    }
    return DeleteSelection(invoking, text, caption, ui::MB_ICONQUESTION, [](telvo::ITelvo* t, const Key& key) {
      return t->fp_delete(IdOfKey<vs_id_t>(key));
    });
  }
};

// ================================================================================ portable parts

class CPortablePartPidlContainer : public RecordContainer<vs_eginfo5_t> {
 public:
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    return Read(window, [&] {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      auto each = [&](const auto& r) {
        const vs_eginfo5_t five = HandsetFromRecord(r);
        Add(items, kPortablePartTag, KeyOfId(five.egid), five);
      };
      auto begin = [&](vs_cookie_t** out) { return t->ppsearch_begin(out); };
      auto end = [&](vs_cookie_t* c) { return t->ppsearch_end(c); };
      ComPtr<telvo::ITelvo15> t15;
      ComPtr<telvo::ITelvo12> t12;
      ComPtr<telvo::ITelvo11> t11;
      ComPtr<telvo::ITelvo3> t3;
      if (frvtools::TelvoFor(t, &t15) == S_OK) {
        walk<vs_ppsearchinfo5_t>(
            begin, [&](vs_cookie_t* c, vs_ppsearchinfo5_t** out) { return t15->ppsearch_next5(c, kBatch, out); }, end,
            [&](const vs_eginfo5_t& r) { Add(items, kPortablePartTag, KeyOfId(r.egid), r); });
      } else if (frvtools::TelvoFor(t, &t12) == S_OK) {
        walk<vs_ppsearchinfo4_t>(
            begin, [&](vs_cookie_t* c, vs_ppsearchinfo4_t** out) { return t12->ppsearch_next4(c, kBatch, out); }, end,
            each);
      } else if (frvtools::TelvoFor(t, &t11) == S_OK) {
        walk<vs_ppsearchinfo3_t>(
            begin, [&](vs_cookie_t* c, vs_ppsearchinfo3_t** out) { return t11->ppsearch_next3(c, kBatch, out); }, end,
            each);
      } else if (frvtools::TelvoFor(t, &t3) == S_OK) {
        walk<vs_ppsearchinfo2_t>(
            begin, [&](vs_cookie_t* c, vs_ppsearchinfo2_t** out) { return t3->ppsearch_next2(c, kBatch, out); }, end,
            each);
      } else {
        walk<vs_ppsearchinfo_t>(
            begin, [&](vs_cookie_t* c, vs_ppsearchinfo_t** out) { return t->ppsearch_next(c, kBatch, out); }, end,
            each);
      }
      session.end();
    });
  }
};

class CPortablePartFolder;
class CPortablePartContextMenu;

// The columns by title; the table of version 11 and later, and the one of older systems.
const FolderColumn kHandsetColumns[] = {
    {IDS_CALL_NO, 0, 50},    {IDS_ID_CALL_NO, 0, 54},     {IDS_TERMINAL_NO, 0, 98}, {IDS_NAME, 0, 100},
    {IDS_TERMINAL_TYPE, 0, 100}, {IDS_STATE, 0, 95},      {IDS_SUBSCRIPTION, 0, 95}, {IDS_DOWNLOAD, 0, 70},
    {IDS_VERSION, 0, 65},    {IDS_DM_STATUS, 0, 110},     {IDS_DM_BARRING, 0, 100}, {IDS_DM_ERROR, 0, 100},
    {IDS_PROTOCOL, 0, 65}};
const FolderColumn kOldHandsetColumns[] = {
    {IDS_CALL_NO, 0, 100},       {IDS_ID_CALL_NO, 0, 100}, {IDS_TERMINAL_NO, 0, 100}, {IDS_NAME, 0, 100},
    {IDS_TERMINAL_TYPE, 0, 100}, {IDS_PROTOCOL, 0, 100},   {IDS_STATE, 0, 100},       {IDS_SUBSCRIPTION, 0, 100}};
constexpr int kHandsetIcons[] = {IDI_PORTABLE_PART};

std::span<const FolderColumn> handset_columns() {
  unsigned long version = 0;
  try {
    version = frvtools::telvo_version();
  } catch (...) {
    version = 0;
  }
  if (version >= 11) return kHandsetColumns;
  return kOldHandsetColumns;
}

uint32_t dect_flags(const vs_eginfo5_t& r) { return platform::get_u32(&r, 108); }

// The download-manager texts of a handset: empty when the field's flag is clear.
std::string handset_text(const vs_eginfo5_t& r, int title) {
  const uint32_t f = dect_flags(r);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  switch (title) {
    case IDS_CALL_NO: return fixed(r.rnr.tlnrnr, 4);
    case IDS_ID_CALL_NO: return fixed(r.clip.tlnrnr, 4);
    case IDS_TERMINAL_NO: return fixed(r.eginfodect2.ipui.ipui, sizeof r.eginfodect2.ipui.ipui);
    case IDS_NAME: return fixed(r.username.tlnname, sizeof r.username.tlnname);
    case IDS_TERMINAL_TYPE: return FrvEnumText(FrvGetStringFromEgtyp, r.egtyp);
    case IDS_PROTOCOL: return FrvEnumText(FrvGetStringFromProtokoll, r.protokoll);
    case IDS_STATE: return FrvEnumText(FrvGetStringFromBtzus, r.status.btzus);
    case IDS_SUBSCRIPTION: return FrvEnumText(FrvGetStringFromPpstate, r.eginfodect2.ppstate);
    case IDS_DOWNLOAD: {
      const uint32_t size = platform::get_u32(&r, 120);
      if (!(f & 0x20) || size == 0) return {};
      return FrvFormatByteSize(size);
    }
    case IDS_VERSION: return (f & 0x40) ? fixed(reinterpret_cast<const char*>(bytes + 124), 64) : std::string();
    case IDS_DM_STATUS:
      return (f & 0x80) ? FrvEnumText(FrvGetStringFromDmPpStatus, static_cast<vs_dmppstatus_t>(platform::get_u32(&r, 188)))
                        : std::string();
    case IDS_DM_BARRING:
      return (f & 0x100) ? FrvEnumText(FrvGetStringFromDmPpBarredCause,
                                     static_cast<vs_dmppbarredcause_t>(platform::get_u32(&r, 192)))
                         : std::string();
    case IDS_DM_ERROR:
      return (f & 0x200) ? FrvEnumText(FrvGetStringFromDmPpErrorCause,
                                     static_cast<vs_dmpperrorcause_t>(platform::get_u32(&r, 196)))
                         : std::string();
    default: return {};
  }
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The order of two handsets by the column titled `title`.
int compare_handsets(const vs_eginfo5_t& x, const vs_eginfo5_t& y, int title) {
  switch (title) {
    case IDS_CALL_NO: return sign(strncasecmp(x.rnr.tlnrnr, y.rnr.tlnrnr, 4));
    case IDS_ID_CALL_NO: return sign(strncasecmp(x.clip.tlnrnr, y.clip.tlnrnr, 4));
    case IDS_TERMINAL_NO: return sign(strncasecmp(x.eginfodect2.ipui.ipui, y.eginfodect2.ipui.ipui, 16));
    case IDS_NAME: return sign(strncasecmp(x.username.tlnname, y.username.tlnname, 16));
    case IDS_TERMINAL_TYPE:
    case IDS_PROTOCOL: return sign(strncasecmp(handset_text(x, title).c_str(), handset_text(y, title).c_str(), 1000));
    case IDS_STATE: return strictly(static_cast<int32_t>(x.status.btzus), static_cast<int32_t>(y.status.btzus));
    case IDS_SUBSCRIPTION:
      return strictly(static_cast<int32_t>(x.eginfodect2.ppstate), static_cast<int32_t>(y.eginfodect2.ppstate));
    case IDS_DOWNLOAD: {
      const uint32_t a = (dect_flags(x) & 0x20) ? platform::get_u32(&x, 120) : 0;
      const uint32_t b = (dect_flags(y) & 0x20) ? platform::get_u32(&y, 120) : 0;
      return a < b ? -1 : a > b ? 1 : 0;
    }
    default: return sign(std::strcmp(handset_text(x, title).c_str(), handset_text(y, title).c_str()));
  }
}

class CPortablePartFolder final : public DectSubFolder<CPortablePartFolder, vs_eginfo5_t, CPortablePartPidlContainer> {
  using Sub = DectSubFolder<CPortablePartFolder, vs_eginfo5_t, CPortablePartPidlContainer>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds create_item_menu icons kNoBackgroundMenu kNoClassId kNoChild"};
  using Record = vs_eginfo5_t;
  using ContainerType = CPortablePartPidlContainer;
  using ItemMenu = CPortablePartContextMenu;
  static constexpr const char (&kTag)[4] = kPortablePartTag;
  static const char* class_name() { return "CPortablePartFolder"; }
  static std::span<const FolderColumn> columns() { return handset_columns(); }
  static std::span<const int> icons() { return kHandsetIcons; }

  std::string item_name(const vs_eginfo5_t& r) { return fixed(r.rnr.tlnrnr, 4); }
  std::string column_text(const Ferovan::CPidl& item, int column) {
    auto table = handset_columns();
    if (column < 0 || static_cast<size_t>(column) >= table.size()) return {};
    return handset_text(GetContainer().Lookup(item.list()), table[static_cast<size_t>(column)].title);
  }
  int compare(shell::LPARAM lparam, const Ferovan::CPidl& a, const Ferovan::CPidl& b) {
    auto table = handset_columns();
    const size_t column = static_cast<size_t>(lparam & 0xFFFF);
    return compare_handsets(GetContainer().Lookup(a.list()), GetContainer().Lookup(b.list()), table[column].title);
  }

  // ---- the background menu: "New..." and, online from version 11 on, "Download-over-air"
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto scope = Enter();
    try {
      const unsigned long version = frvtools::telvo_version();
      FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                            version >= 11 ? IDM_PP_BACKGROUND_DOA : IDM_PP_BACKGROUND, first, Ferovan::kMenuCommandBase);
      if (FrvIsOffline() || version < 11) menu.remove_command(first + (ID_DOA - Ferovan::kMenuCommandBase));
      return S_OK;
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return E_FAIL;
    }
  }
  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if (!info) return E_INVALIDARG;
    auto command = Ferovan::CommandOfVerb({}, info->lpVerb);
    if (!command) return E_INVALIDARG;
    auto scope = Enter();
    if (*command == ID_NEW) {
      RunHandsetWizard(info->hwnd, static_cast<Ferovan::IFrvShellChangeNotify*>(this), AbsoluteList().list());
      return S_OK;
    }
    if (*command == ID_DOA) return ShowDoaSheet(info->hwnd);
    return E_INVALIDARG;
  }
};

class CPortablePartContextMenu final : public SubFolderMenu<CPortablePartContextMenu, CPortablePartFolder> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kHandsetVerbs; }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_PORTABLE_PART,
                                       first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    auto id = [&](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    if (!dialog_available<Ferovan::IFrvEgDialog>(Ferovan::CLSID_FrvEgDialog)) menu.enable(id(ID_PROPERTIES), false);
    if (dialog_available<Ferovan::IFrvTlnDialog>(Ferovan::CLSID_TlnDialog))
      menu.set_default(id(ID_OPEN));
    else
      menu.enable(id(ID_OPEN), false);
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    try {
      switch (command) {
        case ID_OPEN: return Open(invoking);
        case ID_PROPERTIES: return Properties(invoking);
        case ID_DELETE: return Delete(invoking);
        default: return E_INVALIDARG;
      }
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_FAIL;
    }
  }

 private:
  HRESULT Open(HWND invoking) {
    std::vector<vs_id_t> ids;
    for (const Ferovan::CPidl& item : Items())
      if (IsItem(item.list(), kPortablePartTag)) ids.push_back(IdOfKey<vs_id_t>(KeyOf(item.list())));
    ComPtr<Ferovan::IFrvTlnDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    return dialog->ShowModal(invoking, static_cast<uint32_t>(ids.size()), ids.data(), 0);
  }
  HRESULT Properties(HWND invoking) {
    ComPtr<Ferovan::IFrvEgDialog5> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvEgDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    const HRESULT shown = ShowRecordDialog(dialog.get(), invoking, &Ferovan::IFrvEgDialog5::SetEgInfo5);
    if (shown != S_OK) return shown;
    return KeepWritten(dialog.get(), &Ferovan::IFrvEgDialog5::GetEgInfo5, &vs_eginfo5_t::egid, kPortablePartTag);
  }
  HRESULT Delete(HWND invoking) {
    std::string text, caption;
    const vs_eginfo5_t first = RecordOf(Items().front());
    if (Items().size() == 1) {
      caption = ui::load_string(IDS_PP_DELETE_CAPTION);
      text = format(IDS_PP_DELETE_ONE, fixed(first.rnr.tlnrnr, 4));
    } else {
      caption = ui::load_string(IDS_PP_DELETE_MANY_CAPTION);
      text = format(IDS_PP_DELETE_MANY, static_cast<unsigned>(Items().size()));
    }
    return DeleteSelection(invoking, text, caption, ui::MB_ICONWARNING, [](telvo::ITelvo* t, const Key& key) {
      return t->eg_delete(IdOfKey<vs_id_t>(key));
    });
  }
};

// ================================================================================ radio-part ports

class CRPPortPidlContainer : public RecordContainer<vs_rpportinfo2_t> {
 public:
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    return Read(window, [&] {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
      auto t3 = session.as<telvo::ITelvo3>();
      ComPtr<telvo::ITelvo12> t12;
      auto begin = [&](vs_cookie_t** out) { return t3->rpportsearch_begin(out); };
      auto end = [&](vs_cookie_t* c) { return t3->rpportsearch_end(c); };
      if (frvtools::TelvoFor(session.telvo(), &t12) == S_OK) {
        walk<vs_rpportsearchinfo2_t>(
            begin, [&](vs_cookie_t* c, vs_rpportsearchinfo2_t** out) { return t12->rpportsearch_next2(c, kBatch, out); },
            end, [&](const vs_rpportinfo2_t& r) { Add(items, kRadioPartPortTag, KeyOfId(r.rpportid), r); });
      } else {
        walk<vs_rpportsearchinfo_t>(
            begin, [&](vs_cookie_t* c, vs_rpportsearchinfo_t** out) { return t3->rpportsearch_next(c, kBatch, out); },
            end, [&](const vs_rpportinfo_t& r) {
              Add(items, kRadioPartPortTag, KeyOfId(r.rpportid), WidenRadioPartPort(r));
            });
      }
      session.end();
    });
  }
};

class CRPPortFolder;
class CRPPortContextMenu;

const FolderColumn kRadioPartPortColumns[] = {
    {IDS_FSA, 0, 100}, {IDS_RFP_NO, 0, 100}, {IDS_LOCATION, 0, 100}, {IDS_RFP_STATE, 0, 100}, {IDS_STATE, 0, 100}};
constexpr int kRadioPartPortIcons[] = {IDI_RP_PORT};

// A key that holds a value only with its validity bit: both without it are equal, a value
// orders after none.
template <class T>
int valid_order(bool va, bool vb, const T& a, const T& b) {
  if (va && vb) return strictly(a, b);
  if (!va && !vb) return 0;
  return vb ? -1 : 1;
}

class CRPPortFolder final : public DectSubFolder<CRPPortFolder, vs_rpportinfo2_t, CRPPortPidlContainer> {
  using Sub = DectSubFolder<CRPPortFolder, vs_rpportinfo2_t, CRPPortPidlContainer>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds create_item_menu icons kNoBackgroundMenu kNoClassId kNoChild"};
  using Record = vs_rpportinfo2_t;
  using ContainerType = CRPPortPidlContainer;
  using ItemMenu = CRPPortContextMenu;
  static constexpr const char (&kTag)[4] = kRadioPartPortTag;
  static const char* class_name() { return "CRPPortFolder"; }
  static std::span<const FolderColumn> columns() { return kRadioPartPortColumns; }
  static std::span<const int> icons() { return kRadioPartPortIcons; }
  static constexpr int kMadeElsewhere = IDS_RP_MADE_ELSEWHERE, kFolderName = IDS_RP_PORTS;

  std::string item_name(const vs_rpportinfo2_t& r) { return rea_text(r.rea); }
  std::string column_text(const Ferovan::CPidl& item, int column) {
    const vs_rpportinfo2_t r = GetContainer().Lookup(item.list());
    switch (column) {
      case 0: return rea_text(r.rea);
      case 1: return (r.flags & 0x1) ? std::to_string(r.rpnr) : ui::load_string(IDS_NOT_AVAILABLE);
      case 2: return fixed(r.standort.standort, sizeof r.standort.standort);
      case 3:
        if (!(r.flags & 0x80)) return ui::load_string(IDS_NOT_AVAILABLE);
        return ui::load_string(r.active != 0 ? IDS_ACTIVE : IDS_INACTIVE);
      case 4: return FrvEnumText(FrvGetStringFromBtzus, r.status.btzus);
      default: return {};
    }
  }
  int compare(shell::LPARAM lparam, const Ferovan::CPidl& a, const Ferovan::CPidl& b) {
    const vs_rpportinfo2_t x = GetContainer().Lookup(a.list()), y = GetContainer().Lookup(b.list());
    switch (lparam & 0xFFFF) {
      case 0: return strictly(std::tuple(x.rea.r, x.rea.e, x.rea.a), std::tuple(y.rea.r, y.rea.e, y.rea.a));
      case 1: return valid_order(x.flags & 0x1, y.flags & 0x1, x.rpnr, y.rpnr);
      case 2: return std::strncmp(x.standort.standort, y.standort.standort, sizeof x.standort.standort) < 0 ? -1 : 1;
      case 3:
        return valid_order(x.flags & 0x80, y.flags & 0x80, static_cast<int32_t>(x.active), static_cast<int32_t>(y.active));
      default: return strictly(static_cast<int32_t>(x.status.btzus), static_cast<int32_t>(y.status.btzus));
    }
  }
};

class CRPPortContextMenu final : public SubFolderMenu<CRPPortContextMenu, CRPPortFolder> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kDeleteVerbs; }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_RP_PORT, first,
                                       Ferovan::kMenuCommandBase);
    if (!dialog_available<Ferovan::IFrvRPPortDialog>(Ferovan::CLSID_FrvRPPortDialog))
      menu.enable(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase), false);
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    try {
      if (command == ID_PROPERTIES) return Properties(invoking);
      if (command == ID_DELETE) return Delete(invoking);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_FAIL;
    }
    return E_INVALIDARG;
  }

 private:
  HRESULT Properties(HWND invoking) {
    ComPtr<Ferovan::IFrvRPPortDialog2> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvRPPortDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    const HRESULT shown = ShowRecordDialog(dialog.get(), invoking, &Ferovan::IFrvRPPortDialog2::SetRPPorts2);
    if (shown != S_OK) return shown;
    return KeepWritten(dialog.get(), &Ferovan::IFrvRPPortDialog2::GetRPPorts2, &vs_rpportinfo2_t::rpportid,
                       kRadioPartPortTag);
  }
  HRESULT Delete(HWND invoking) {
    std::string text, caption;
    if (Items().size() == 1) {
      caption = ui::load_string(IDS_RP_DELETE_CAPTION);
      text = format(IDS_RP_DELETE_ONE, rea_text(RecordOf(Items().front()).rea));
    } else {
      caption = ui::load_string(IDS_RP_DELETE_MANY_CAPTION);
      text = format(IDS_RP_DELETE_MANY, static_cast<unsigned>(Items().size()));
    }
    return DeleteSelection(invoking, text, caption, ui::MB_ICONWARNING, [](telvo::ITelvo* t, const Key& key) {
      ComPtr<telvo::ITelvo3> t3;
      HRESULT hr = frvtools::TelvoFor(t, &t3);
      if (hr != S_OK) return com::FAILED(hr) ? hr : E_NOINTERFACE;
      return t3->rpport_delete(IdOfKey<vs_id_t>(key));
    });
  }
};

}  // namespace

void StorePortablePart(const vs_eginfo5_t& record) {
  Ferovan::GetCurrentSystemContainer<CPortablePartPidlContainer>().Store(KeyOfId(record.egid), record);
}

HRESULT CreateSubFolder(uint32_t child, REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  switch (child) {
    case kChildFixedParts: return CFixedPartFolder::create_instance(nullptr, riid, ppv);
    case kChildPortableParts: return CPortablePartFolder::create_instance(nullptr, riid, ppv);
    case kChildRadioPartPorts: return CRPPortFolder::create_instance(nullptr, riid, ppv);
    default: return E_FAIL;
  }
}

}  // namespace frvradio
