// The paging folder: its cache of paging terminals, the list, the menus and their commands.
#include <algorithm>
#include <cstring>
#include <span>
#include <strings.h>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/enumtexts.h"
#include "frvtools/converters.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "paging.h"
#include "platform/shell/constants.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvpaging {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;

namespace {

// The tag that CreatePgItem writes into an item, IsPgItem tests and id_of_item reads back; the
// three must agree or the folder stops recognising its own items.
constexpr const char* kTag = "pag";
constexpr unsigned kSearchFilter = 3, kBatch = 20;

template <class T>
using VarArray = Ferovan::CAutoCoTaskMemFreeVarArray<T>;
using TaskMem = Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree>;

std::string load(int id) { return ui::load_string(id); }
ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

template <size_t N>
std::string field(const char (&f)[N]) {
  return frvtools::record_text(f);
}

// The terminal's id travels inside the item itself, so it can be read without the cache. Callers
// test the item with IsPgItem first.
vs_id_t id_of_item(LPCITEMIDLIST pidl) { return Ferovan::TaggedItemKey<vs_id_t>(pidl, kTag); }

// The cookie is two allocations: the bytes it points to and the struct itself. The bytes go first,
// because their pointer is lost once the struct is freed. Null is accepted and does nothing.
void free_cookie(vs_cookie_t* c) {
  if (!c) return;
  com::CoTaskMemFree(c->cookie.cookie_val);
  com::CoTaskMemFree(c);
}

}  // namespace

// ============================================================ items and cache

LPITEMIDLIST CreatePgItem(const vs_id_t& egid) { return Ferovan::MakeTaggedItem(kTag, egid); }

bool IsPgItem(LPCITEMIDLIST pidl) { return Ferovan::IsTaggedItem(pidl, kTag, sizeof(vs_id_t)); }

// Lists the terminals in two steps: everything is read from the server into a local vector, and
// only after the search has ended well are items and cache entries built from it. A failed read
// therefore adds no items, but it does leave the cache empty, since the old records are dropped at
// the start.
HRESULT CPgPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Terminals are not folders, so a listing that asks for folders alone gets none, and the records
  // already cached stay as they are.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  records_.clear();
  std::vector<vs_pgeginfo_t> read;
  try {
    frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
      vs_cookie_t* begin = nullptr;
      frvtools::check_call(t->pgegsearch_begin(kSearchFilter, &begin));
      // A shallow copy: its bytes still belong to the begin cookie, which must outlive the first
      // call that uses it.
      vs_cookie_t at = *begin;
      // Each batch is kept until the search has ended, because the current cookie points into the
      // latest one. Freeing a batch as soon as its records are copied would leave the next call
      // with a dangling cookie.
      std::vector<vs_pgegsearchinfo_t*> batches;
      auto release = [&] {
        for (auto* b : batches) {
          com::CoTaskMemFree(b->cookie.cookie.cookie_val);
          com::CoTaskMemFree(b->pgeginfolist.vs_pgeginfolist_t_val);
          com::CoTaskMemFree(b);
        }
        free_cookie(begin);
      };
      try {
        for (;;) {
          vs_pgegsearchinfo_t* batch = nullptr;
          frvtools::check_call(t->pgegsearch_next(&at, kBatch, &batch));
          batches.push_back(batch);
          // The position moves on before the length is tested, so the closing call gets the cookie
          // of the last batch, even when that batch is empty.
          at = batch->cookie;
          const vs_pgeginfolist_t& list = batch->pgeginfolist;
          // An empty batch marks the end; a short one does not. With 45 terminals and batches
          // filled to 20, the calls bring 20, 20, 5 and then 0 records.
          if (list.vs_pgeginfolist_t_len == 0) break;
          read.insert(read.end(), list.vs_pgeginfolist_t_val, list.vs_pgeginfolist_t_val + list.vs_pgeginfolist_t_len);
        }
      } catch (...) {
        // The result of this call is dropped on purpose of the rethrow below: the error that broke
        // the search is the one to report.
        t->pgegsearch_end(&at);
        release();
        throw;
      }
      // The result is held back until the memory is released, as check_call may throw and would
      // skip the release.
      const HRESULT ended = t->pgegsearch_end(&at);
      release();
      frvtools::check_call(ended);
    });
  } catch (const ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
  for (const vs_pgeginfo_t& r : read) {
    LPITEMIDLIST item = CreatePgItem(r.eginfo2.egid);
    if (!item) return com::E_OUTOFMEMORY;
    items.push_back(item);
    // Keyed by the number of the id, which is how GetInfo and SetInfo look records up. Should an
    // id come twice, the later record replaces the earlier one here.
    records_[frvtools::id_number(r.eginfo2.egid)] = r;
  }
  return S_OK;
}

// Returns a copy, so the caller can go on using the record after the lock is released and while
// the cache changes. A foreign item, an unfilled cache and an id without a record all end in the
// same e_unknown_pidl, which callers have to expect.
vs_pgeginfo_t CPgPidlContainer::GetInfo(LPCITEMIDLIST item) const {
  if (!IsPgItem(item)) throw e_unknown_pidl();
  std::lock_guard hold(lock_);
  // A cleared cache holds nothing until it is filled again.
  if (!filled_) throw e_unknown_pidl();
  auto it = records_.find(frvtools::id_number(id_of_item(item)));
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

// Replaces a record but never adds one: a terminal that has left the list in the meantime is not
// brought back by a late answer, and the caller gets false.
bool CPgPidlContainer::SetInfo(const vs_pgeginfo_t& record) {
  std::lock_guard hold(lock_);
  auto it = records_.find(frvtools::id_number(record.eginfo2.egid));
  if (it == records_.end()) return false;
  it->second = record;
  return true;
}

// ============================================================ candidate terminal types

namespace {

// The list shared by the two functions below. Empty means "not known yet", so it doubles as the
// flag that makes IsCandidateTerminalType ask the server.
std::vector<vs_egtyp_t>& candidates() {
  static std::vector<vs_egtyp_t> list;
  return list;
}

}  // namespace

// Makes the next IsCandidateTerminalType call fetch the types again, for instance from a different
// server.
void ResetCandidateTerminalTypes() { candidates().clear(); }

// Answers from the cached list and fills it on demand. It first finds out whether the server
// offers ITelvo3; if so, the types are read in a session of their own, otherwise a fixed list
// stands in. Failures give false and leave the list empty, so a later call tries again.
bool IsCandidateTerminalType(vs_egtyp_t type) {
  std::vector<vs_egtyp_t>& list = candidates();
  if (list.empty()) {
    ComPtr<com::IUnknown> server;
    if (com::FAILED(com::CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), com::IUnknown::iid,
                                          server.put_void())) ||
        !server)
      return false;  // nothing shown; the next call tries again
    ComPtr<telvo::ITelvo3> t3;
    if (com::FAILED(server->QueryInterface(telvo::ITelvo3::iid, t3.put_void())) || !t3) {
      // A server without ITelvo3 cannot be asked for its types. This list is kept like a fetched
      // one, until the next reset.
      list = {VS_EGTYP_PP_STIMULUS, VS_EGTYP_PP_GAP, VS_EGTYP_PP_CAP, VS_EGTYP_PP_CAP_PLUS, VS_EGTYP_PP_QZ42};
    } else {
      // The probe objects have served their purpose and are let go before the session opens its
      // own connection.
      t3.reset();
      server.reset();
      try {
        frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
        auto s3 = session.as<telvo::ITelvo3>();
        vs_egtyplist_t* types = nullptr;
        const HRESULT hr = s3->egtyplist_get_cand2(vs_id_t{}, 0, 1, &types);
        // The guard takes the array before the result is checked, so the memory is freed even when
        // check_call throws.
        VarArray<vs_egtyplist_t> guard(types);
        frvtools::check_call(hr);
        if (types) list.assign(types->vs_egtyplist_t_val, types->vs_egtyplist_t_val + types->vs_egtyplist_t_len);
        session.end();
      } catch (const ComError& e) {
        FrvReportError(0, e);
        // The list may already be filled when ending the session fails. Clearing it keeps the rule
        // that after an error the next call asks anew.
        list.clear();
        return false;
      }
    }
  }
  return std::find(list.begin(), list.end(), type) != list.end();
}

// ============================================================ folder and menus

namespace {

class CPgPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// The position in this table is the column number that column_field and compare switch on;
// reordering the rows means changing both of them.
const FolderColumn kColumns[] = {{IDS_COL_NUMBER, 0, 100},
                                 {IDS_COL_NAME, 0, 100},
                                 {IDS_COL_STATUS, 0, 100},
                                 {IDS_COL_MODE, 0, 100},
                                 {IDS_COL_ABILITY, 0, 100}};
// image_index returns positions in this array: 0 for a candidate terminal type, 1 for the others.
constexpr int kIcons[] = {IDI_HANDSET, IDI_DESK};
const Ferovan::MenuVerb kItemVerbs[] = {{"open", ID_OPEN}, {"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};

// The buffer starts zeroed, so the result is an empty string if the call writes nothing.
std::string mode_text(unsigned bits) {
  char text[100] = {};
  FrvGetStringFromPgtyp(text, sizeof text, bits);
  return text;
}

// Serves the rows by column number. Any number above 3 falls to the ability, which is column 4 in
// kColumns.
std::string column_field(const vs_pgeginfo_t& r, int column) {
  switch (column) {
    case 0: return field(r.eginfo2.rnr.tlnrnr);
    case 1: return field(r.eginfo2.username.tlnname);
    case 2: {
      char text[100] = {};
      FrvGetStringFromBtzus(text, sizeof text, r.eginfo2.status.btzus);
      return text;
    }
    case 3: return mode_text(r.pgtyp);
    default: return mode_text(r.pgtypmask);
  }
}

// Whether class `clsid` can be made here and answers `iid`; nothing is reported (the menus only
// ask).
bool ClassAnswers(const com::CLSID& clsid, const com::IID& iid) {
  ComPtr<com::IUnknown> object;
  if (com::FAILED(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IUnknown::iid,
                                        object.put_void())) ||
      !object)
    return false;
  // Being creatable is not enough: the object must also hand out the interface. Both references
  // are released on return, so nothing of the probe remains.
  ComPtr<com::IUnknown> asked;
  return com::SUCCEEDED(object->QueryInterface(iid, asked.put_void())) && asked;
}

// The text is built in a fixed buffer of 1024 bytes, terminator included. The inserts must match
// the placeholders of the resource string in number and type, which the compiler does not check
// here.
std::string formatted(int id, auto... inserts) {
  char text[1024] = {};
  Ferovan::FormatResourceString(text, sizeof text, id, inserts...);
  return text;
}

class CPgFolder;

// The menu of the folder's background. Its single command opens the general settings, which belong
// to the system and not to a terminal, so it needs no folder pointer.
class CPgFolderMenu final : public Ferovan::CItemMenu<CPgFolderMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvpaging::module_resources(); }
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The background menu has no default entry, so a caller that wants nothing else gets an empty
    // menu.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, own(), IDM_FOLDER, first, Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command != ID_PROPERTIES) return E_INVALIDARG;
    return EditGeneralSettings(invoking);
  }
};

// The menu of the selected terminals. It reads records through the folder's cache, writes to the
// server, and then passes the outcome back through Store and OnChange so that the rows follow.
class CPgContextMenu final : public Ferovan::CItemMenu<CPgContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kItemVerbs; }
  // "delete" has no entry in the menu: the Delete key and the toolbar's button run it.
  static constexpr bool kDeletesWithoutEntry = true;
  static const ui::ModuleResources& module_resources() { return frvpaging::module_resources(); }
  explicit CPgContextMenu(CPgFolder* folder) : folder_(folder) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override;
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  // The records of every selected item, or nothing when one is no longer held.
  std::optional<std::vector<vs_pgeginfo_t>> Records() const;
  HRESULT Open(HWND invoking);
  HRESULT Properties(HWND invoking);
  HRESULT Delete(HWND invoking);
  HRESULT SetMode(HWND invoking, unsigned mode);
  CPgFolder* folder_;  // kept alive by the reference SetFolder holds
};

inline constexpr char kPagingTrace[] = "frvpaging";
using PagingTraits = Ferovan::OwnMenuRowTraits<&module_resources, kPagingTrace>;

class CPgFolder final : public Ferovan::RowFolder<CPgFolder, CPgPidl, CPgPidlContainer, PagingTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu create_background_menu icons kNoChild"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigurePg;
  static const char* class_name() { return "CPgFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CPgPidl& item, int column) { return column_field(Record(item.list()), column); }
  // Record throws for a terminal the cache no longer holds, so an unknown item gets no icon index
  // at all.
  int image_index(const CPgPidl& item) { return IsCandidateTerminalType(Record(item.list()).eginfo2.egtyp) ? 0 : 1; }

  bool is_item(LPCITEMIDLIST item) const { return IsPgItem(item); }
  // Numbers and names are compared as text without regard to case, so "10" sorts before "9". The
  // length limit keeps the comparison inside the array when a field fills it with no terminator.
  int compare(shell::LPARAM lparam, const CPgPidl& a, const CPgPidl& b) {
    const vs_pgeginfo_t x = Record(a.list()), y = Record(b.list());
    auto sign = [](auto p, auto q) { return p < q ? -1 : p > q ? 1 : 0; };
    // The column is in the low 16 bits; whatever lies above is masked off, so 0x10002 sorts by
    // column 2.
    switch (lparam & 0xFFFF) {
      case 0: return sign(::strncasecmp(x.eginfo2.rnr.tlnrnr, y.eginfo2.rnr.tlnrnr, sizeof x.eginfo2.rnr.tlnrnr), 0);
      case 1:
        return sign(::strncasecmp(x.eginfo2.username.tlnname, y.eginfo2.username.tlnname, sizeof x.eginfo2.username.tlnname), 0);
      case 2:
        return sign(static_cast<int32_t>(x.eginfo2.status.btzus), static_cast<int32_t>(y.eginfo2.status.btzus));
      case 3: return sign(x.pgtyp, y.pgtyp);
      default: return sign(x.pgtypmask, y.pgtypmask);
    }
  }

  // Deleting is the one ability offered, and it is reported only when the caller asked for that
  // bit.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }

  // A terminal the list no longer holds has no name: E_UNEXPECTED, as for its row.
  std::string name_of(LPCITEMIDLIST pidl) {
    try {
      return field(Record(pidl).eginfo2.rnr.tlnrnr);
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      throw com::ComError(com::E_UNEXPECTED);
    }
  }

  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CPgContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv, this);
  }
  HRESULT create_background_menu(com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CPgFolderMenu>(AsShellFolder(), AbsoluteList().list(), 0, nullptr, riid, ppv);
  }

  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t param) override {
    const HRESULT hr = RowFolder::GetListViewItem(item, out, param);
    return hr == E_FAIL ? com::E_UNEXPECTED : hr;
  }

  // An updated terminal refreshes the service's own cache of terminals first (a server without
  // one is no failure), then the views hear of it.
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    if (static_cast<uint32_t>(event) == shell::SHCNE_UPDATEITEM) {
      ComPtr<telvo::ITelvoCache> cache;
      const HRESULT hr = com::CoCreateInstance(FrvGetBestTelvoCacheCLSID(), nullptr, FrvGetTelvoClsctx(),
                                               telvo::ITelvoCache::iid, cache.put_void());
      // Any other failure returns here, before AnnounceChange, so the views are not told of the
      // update.
      if (com::FAILED(hr) && hr != com::E_NOINTERFACE && hr != com::REGDB_E_CLASSNOTREG) return hr;
    }
    return AnnounceChange(event, item1, item2);
  }

  vs_pgeginfo_t Record(LPCITEMIDLIST item) { return GetContainer().GetInfo(item); }
  bool Store(const vs_pgeginfo_t& record) { return GetContainer().SetInfo(record); }
};

std::optional<std::vector<vs_pgeginfo_t>> CPgContextMenu::Records() const {
  std::vector<vs_pgeginfo_t> out;
  try {
    // One record is added per item, in the order of Items(). SetMode relies on this when it pairs
    // both by index.
    for (const CPidl& item : Items()) out.push_back(folder_->Record(item.list()));
  } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
    return std::nullopt;
  }
  return out;
}

HRESULT CPgContextMenu::QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) {
  auto call = EnterCall();
  ui::ModuleScope scope(module_resources());
  const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, own(), IDM_ITEM, first, Ferovan::kMenuCommandBase);
  if (com::FAILED(hr)) return hr;
  // Resource ids count from kMenuCommandBase, the installed entries from the caller's first id.
  // With first at 100, the id kMenuCommandBase + 3 becomes 103.
  auto at = [first](unsigned id) { return first + (id - Ferovan::kMenuCommandBase); };
  menu.enable(at(ID_PROPERTIES), ClassAnswers(Ferovan::CLSID_FrvEgDialog, Ferovan::IFrvEgDialog::iid));
  const bool open = ClassAnswers(Ferovan::CLSID_TlnDialog, Ferovan::IFrvTlnDialog::iid);
  menu.enable(at(ID_OPEN), open);
  if (open && !(flags & shell::CMF_DEFAULTONLY)) menu.set_default(at(ID_OPEN));
  // The mode and the ability all selected terminals share (0 where they differ).
  unsigned mode = 0, ability = 0;
  if (const auto records = Records(); records && !records->empty()) {
    mode = records->front().pgtyp;
    ability = records->front().pgtypmask;
    for (const vs_pgeginfo_t& r : *records) {
      // Once 0, the value stays 0: for text, text with speech, text, the second record sets it to
      // 0 and the third differs from 0 and sets it again. Without records both values are 0 too,
      // so neither mode is checked or enabled.
      if (r.pgtyp != mode) mode = 0;
      if (r.pgtypmask != ability) ability = 0;
    }
  }
  menu.check(at(ID_MODE_TEXT), mode == kText);
  menu.check(at(ID_MODE_TEXT_SPEECH), mode == (kText | kSpeech));
  menu.enable(at(ID_MODE_TEXT), (ability & kText) != 0);
  // Needs both bits in the shared ability, whereas text alone needs just its own bit.
  menu.enable(at(ID_MODE_TEXT_SPEECH), ability == (kText | kSpeech));
  return hr;
}

HRESULT CPgContextMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_OPEN: return Open(invoking);
    case ID_PROPERTIES: return Properties(invoking);
    case ID_DELETE: return Delete(invoking);
    case ID_MODE_TEXT: return SetMode(invoking, kText);
    case ID_MODE_TEXT_SPEECH: return SetMode(invoking, kText | kSpeech);
    default: return E_INVALIDARG;
  }
}

// Works from the ids inside the items and not from cached records, so it also opens terminals
// whose record is gone from the cache.
HRESULT CPgContextMenu::Open(HWND invoking) {
  std::vector<vs_id_t> ids;
  for (const CPidl& item : Items())
    if (IsPgItem(item.list())) ids.push_back(id_of_item(item.list()));
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  // A class that cannot be made is written to the event log (nothing is shown).
  if (HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog); com::FAILED(hr)) return hr;
  return dialog->ShowModal(invoking, static_cast<uint32_t>(ids.size()), ids.data(), 0);
}

HRESULT CPgContextMenu::Properties(HWND invoking) {
  if (Items().size() != 1) return E_FAIL;
  const auto records = Records();
  if (!records) return E_FAIL;  // a record it could not read is never written
  vs_pgeginfo_t record = records->front();
  // The page edits the record by reference, so this copy is the only way to tell afterwards
  // whether an Apply took place before a Cancel.
  const vs_pgeginfo_t before = record;
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(load(IDS_TERMINAL_TITLE));
  sheet.add_page(MakeTerminalPage(record));
  const bool ok = sheet.do_modal(invoking) == ui::IDOK;
  // The page wrote the record at OK or Apply (a Cancel after an Apply keeps what was applied);
  // the system's answer is what the list holds.
  if (!ok && std::memcmp(&record, &before, sizeof record) == 0) return S_FALSE;
  // Store comes before OnChange, because views that redraw on the notice read their texts from the
  // cache.
  folder_->Store(record);
  folder_->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), Items().front().list(), nullptr);
  return ok ? S_OK : S_FALSE;
}

HRESULT CPgContextMenu::Delete(HWND invoking) {
  std::string text, caption;
  if (Items().size() == 1) {
    std::string number;
    try {
      // The number is wanted for the question alone. If the record is gone, the question shows an
      // empty number and the deletion can still go ahead by id.
      number = field(folder_->Record(Items().front().list()).eginfo2.rnr.tlnrnr);
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
    }
    text = formatted(IDS_DELETE_ONE, number.c_str());
    caption = load(IDS_DELETE_ONE_CAPTION);
  } else {
    text = formatted(IDS_DELETE_MANY, static_cast<unsigned>(Items().size()));
    caption = load(IDS_DELETE_MANY_CAPTION);
  }
  if (ui::host().message_box(invoking, text, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return S_FALSE;
  try {
    // One session serves the whole selection. The first refusal stops the loop; terminals deleted
    // before it stay deleted and have already been announced.
    frvtools::TelvoSession session;
    for (const CPidl& item : Items()) {
      if (!IsPgItem(item.list())) continue;
      frvtools::check_call(session.telvo()->eg_delete(id_of_item(item.list())));
      // Announced one by one after each successful call, so the views match the server even if a
      // later deletion fails.
      folder_->OnChange(static_cast<int32_t>(shell::SHCNE_DELETE), item.list(), nullptr);
    }
    session.end();
  } catch (const ComError& e) {
    return FrvReportError(invoking, e);
  }
  return S_OK;
}

// Sends each terminal's complete cached record with just the mode replaced, so its other settings
// go back unchanged. As with Delete, a failure midway leaves the earlier terminals in the new
// mode.
HRESULT CPgContextMenu::SetMode(HWND invoking, unsigned mode) {
  const auto records = Records();
  if (!records) return E_FAIL;  // a record it could not read is never written
  try {
    frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
      for (size_t i = 0; i < records->size(); ++i) {
        vs_pgeginfo_t r = (*records)[i];
        r.pgtyp = mode;
        vs_pgeginfo_t* answer = nullptr;
        const HRESULT hr = t->pgeginfo_set(&r, &answer);
        TaskMem guard(answer);
        frvtools::check_call(hr);
        // The cache takes the server's answer and not the record that was sent, so the rows show
        // what the server made of the request.
        if (answer) folder_->Store(*answer);
        folder_->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), Items()[i].list(), nullptr);
      }
    });
  } catch (const ComError& e) {
    return FrvReportError(invoking, e);
  }
  return S_OK;
}

}  // namespace

HRESULT CreatePgFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first, so the caller holds a null pointer when aggregation is refused.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CPgFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvpaging
