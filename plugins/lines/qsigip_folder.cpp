// The Q.SIG-IP folder: the system's Q.SIG connections over IP with their trunk groups, made with
// the Q.SIG-IP wizard (New), edited in the Q.SIG-IP dialog (Properties) and deleted here after
// being barred through the lock cursor of the service.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/search.h"
#include "frvpeerdlg/records.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "frvtools/tokens.h"
#include "frvtools/service_calls.h"
#include "lines.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvlines {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;

namespace {

// Passed as the count with each qsigipsearch_next, so a long list of connections arrives in
// several batches.
constexpr unsigned kBatch = 50;
constexpr int kFirstPollMs = 5;  // the first wait between two polls of a connection's bar

// Adds nothing to CPidl; it only gives the folder template and its callbacks an item type of their
// own.
class CQsigipPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// Stops at the first null byte or after N characters, whichever comes first. A field filled to its
// last byte carries no terminator, and reading it as a plain C string would run on into the next
// member.
template <size_t N>
std::string bounded(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Compares instead of subtracting, so distant values cannot overflow and turn the sign. The
// widening to long long keeps unsigned 32-bit values positive: 0xC0000000 against 1 gives 1, where
// a 32-bit signed difference would be negative.
int order(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }

// The 404-byte record of a searched 380-byte one.
vs_qsigipinfo2_t widened(const vs_qsigipinfo_t& r) {
  // Zeroed first, so whatever the copy does not set in the longer record reads as zero and not as
  // stack contents.
  vs_qsigipinfo2_t out{};
  return frvpeerdlg::CopyQsigipRecord(out, r);
}

// The connections of one system: one item per connection and its record by id, and the detail
// records the sorting reads, emptied at the first look-up after the content was invalidated.
class CQsigipPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  // A list that is no Q.SIG-IP item yields no id and ends in the same exception as an id without a
  // record. The record is returned by value, so the caller may use it after the lock is released
  // and the map has changed.
  vs_qsigipinfo2_t Find(LPCITEMIDLIST item) const {
    const std::optional<vs_id_t> id = IdOf(item, kQsigipTag);
    std::lock_guard hold(lock_);
    auto it = id ? records_.find(frvtools::id_value(*id)) : records_.end();
    if (it == records_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // Inserts or replaces the record under its id. It adds no item, so a connection that is not
  // listed yet has to go through Add.
  void Store(const vs_qsigipinfo2_t& r) {
    std::lock_guard hold(lock_);
    records_[frvtools::id_value(r.qsigipid)] = r;
  }
  // Appends the item of a new connection and keeps its record; false when memory fails.
  bool Add(const vs_qsigipinfo2_t& r) {
    // The item is made before anything is changed, so a failed allocation leaves both the list and
    // the records as they were. Afterwards the item belongs to the container. No check for an
    // existing item with the same id is made here.
    LPITEMIDLIST item = MakeIdItem(kQsigipTag, r.qsigipid);
    if (!item) return false;
    std::lock_guard hold(lock_);
    items_.push_back(item);
    records_[frvtools::id_value(r.qsigipid)] = r;
    return true;
  }
  // Empties the items and their records at once but only marks the details; Detail drops them on
  // its next call. The locks are taken in the order lock_, then details_lock_. Code that needs
  // both must keep that order, or two threads can block each other.
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    records_.clear();
    std::lock_guard hold_details(details_lock_);
    details_stale_ = true;
  }
  // The detail record of a connection, read from the service once; nothing after a service
  // error (shown without an owner); throws e_unknown_pidl when the service has no record.
  std::optional<vs_qsigipinfo2_t> Detail(const vs_id_t& id);

 private:
  // Keyed by the number id_value makes of the qsigipid. An item holds only that id, so every text
  // the folder shows for it is looked up here.
  std::map<uint32_t, vs_qsigipinfo2_t> records_;
  // Guards details_ and details_stale_. Detail keeps it for the whole service call and takes no
  // lock_ meanwhile.
  std::mutex details_lock_;
  std::map<uint32_t, vs_qsigipinfo2_t> details_;
  // Set by ClearAll and reset by the next Detail, which empties details_ before it looks anything
  // up.
  bool details_stale_ = false;
};

// Collects the items straight into the caller's vector but the records into a local map, which
// replaces records_ only after the search and the session have ended without an error. A search
// that fails halfway therefore leaves the earlier records in place.
HRESULT CQsigipPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Connections count as non-folders in an enumeration, so a caller that asks for folders alone
  // gets an empty list and S_OK.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
    auto t5 = session.as<telvo::ITelvo5>();
    // Without the ITelvo5 interface there is nothing to search: the list is empty, no message
    // appears, and records_ is left alone.
    if (!t5) return S_OK;
    vs_qsigipsearchfilter_t filter{VS_QSIGIPSEARCH_ALL};
    // The three callbacks begin the search, fetch a batch and end the search. The filter is
    // captured by reference and must outlive the range.
    Ferovan::SearchRange<vs_qsigipsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t5->qsigipsearch_begin(&filter, out); },
        [&](vs_cookie_t* cursor, vs_qsigipsearchinfolistinfo_t** out) {
          vs_qsigipsearch_next_arg_t arg{*cursor, kBatch};
          return t5->qsigipsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t5->qsigipsearch_end(*cursor, &done);
          // The flag comes back in task memory that the caller has to free, although its value is
          // not used. Freeing a null pointer is harmless, so a failed call needs no separate
          // branch.
          com::CoTaskMemFree(done);
          return hr;
        });
    std::map<uint32_t, vs_qsigipinfo2_t> found;
    for (auto batch : search) {
      for (const vs_qsigipinfo_t& r : batch) {
        LPITEMIDLIST item = MakeIdItem(kQsigipTag, r.qsigipid);
        if (!item) return com::E_OUTOFMEMORY;
        items.push_back(item);
        // Should the search return an id twice, two items are listed but they share one record,
        // the later one.
        found[frvtools::id_value(r.qsigipid)] = widened(r);
      }
    }
    // The result of finishing the search is checked before records_ is replaced, so an error
    // reported only here still discards the new records.
    frvtools::check_call(search.finish());
    session.end();
    records_ = std::move(found);
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
  return S_OK;
}

// Holds details_lock_ from the look-up to the store, so two threads asking for the same connection
// do not both read it: the second waits and finds the cached record.
std::optional<vs_qsigipinfo2_t> CQsigipPidlContainer::Detail(const vs_id_t& id) {
  std::lock_guard hold(details_lock_);
  if (details_stale_) {
    details_.clear();
    details_stale_ = false;
  }
  if (auto it = details_.find(frvtools::id_value(id)); it != details_.end()) return it->second;
  try {
    const com::ULONG version = frvtools::telvo_version();
    // Before version 5 there is no detail call to make. The empty result comes without a message,
    // and compare turns it into e_unknown_pidl.
    if (version < 5) return std::nullopt;
    frvtools::TelvoSession session;
    vs_qsigipinfo2_t record{};
    // From version 8 on the service delivers the long record itself. Versions 5 to 7 deliver the
    // short one, which is widened, so the cache holds one record type whatever the version.
    if (version >= 8) {
      auto t8 = session.as<telvo::ITelvo8>();
      if (!t8) throw e_unknown_pidl();
      vs_qsigipinfo2_t* r = nullptr;
      const HRESULT hr = t8->qsigipinfo2_get(id, &r);
      // Takes over the memory before the result is checked, because check_call may throw and the
      // record would then never be freed.
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      frvtools::check_call(hr);
      // A successful call may still bring no record. That means an unknown connection, not a
      // service error, so no message is shown.
      if (!r) throw e_unknown_pidl();
      record = *r;
    } else {
      auto t5 = session.as<telvo::ITelvo5>();
      if (!t5) throw e_unknown_pidl();
      vs_qsigipinfo_t* r = nullptr;
      const HRESULT hr = t5->qsigipinfo_get(id, &r);
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
      frvtools::check_call(hr);
      if (!r) throw e_unknown_pidl();
      record = widened(*r);
    }
    session.end();
    // Reached only after the read and the end of the session have succeeded. Failures are not
    // cached, so the next comparison that needs this connection asks the service again.
    return details_[frvtools::id_value(id)] = record;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return std::nullopt;
  }
}

// The context menu reaches the list through this function. Delete and Properties fetch the
// reference once and stay with that container until they return.
CQsigipPidlContainer& CurrentQsigip() { return Ferovan::GetCurrentSystemContainer<CQsigipPidlContainer>(); }

// Trunk group number 12 gives "Q.SIG-IP (12)". The same text serves as the first column and as the
// item's display name.
std::string type_text(const vs_qsigipinfo2_t& r) {
  char text[128] = {};
  Ferovan::FormatResourceString(text, sizeof text, IDS_QSIGIP_N, r.ipbndlinfo.bndlnr);
  return text;
}
std::string codes_text(const vs_qsigipinfo2_t& r) {
  // The count comes from the record and is capped at the three codes read from arrbelkz: a count
  // of 5 formats three codes, and 0 gives an empty text without calling the formatter.
  const size_t count = std::min<size_t>(r.anzbelkz, 3);
  if (count == 0) return {};
  char text[5 * 3 + 3 + 1] = {};
  FrvMakeStringFromTlnrnrArray(r.arrbelkz, 3, count, text);
  return text;
}
std::string module_text(const vs_qsigipinfo2_t& r) {
  char text[256] = {};
  // The type text comes first, then bg.r and bg.e: with 1 and 4 the text ends in "(F: 1/S: 4)".
  Ferovan::FormatResourceString(text, sizeof text, IDS_QSIGIP_MODULE, FrvEnumText(FrvGetStringFromBgtyp, r.bg.typ).c_str(),
                                r.bg.r, r.bg.e);
  return text;
}

// The partner's address as one number; nothing when the text is no dotted address.
std::optional<uint32_t> address_value(const vs_ipaddr_t& address) {
  const std::string text = bounded(address.ipaddr);
  unsigned p[4] = {};
  char rest = 0;
  // The trailing %c catches leftovers. Exactly four numbers give 4, three numbers give 3, and a
  // character after the fourth number gives 5, so only the complete form passes.
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &p[0], &p[1], &p[2], &p[3], &rest) != 4) return std::nullopt;
  // A part above 255 would spill into its neighbour: 256 in the last place sets the same bit as 1
  // in the third, and two different texts would compare equal.
  for (unsigned part : p)
    if (part > 255) return std::nullopt;
  // The first part weighs most: the parts 1, 2, 3 and 4 give 0x01020304. The value orders a last
  // part of 9 before 10, which a text comparison would reverse. The parts are unsigned, so
  // shifting one above 127 by 24 bits is well defined.
  return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
// Dotted addresses by value and before any other text; other texts by their bytes.
int compare_partner(const vs_qsigipinfo2_t& a, const vs_qsigipinfo2_t& b) {
  const auto x = address_value(a.partner_ipaddr), y = address_value(b.partner_ipaddr);
  if (x && y) return order(*x, *y);
  // Exactly one of the two is a dotted address here, and it goes first. Keeping the two kinds
  // apart makes the order consistent; comparing mixed pairs as text could produce cycles between
  // three entries.
  if (x || y) return x ? -1 : 1;
  const int c = bounded(a.partner_ipaddr.ipaddr).compare(bounded(b.partner_ipaddr.ipaddr));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
int compare_codes(const vs_qsigipinfo2_t& a, const vs_qsigipinfo2_t& b) {
  // The number of codes decides before their text: a connection with the single code 9 comes
  // before one with the codes 1 and 2. Only equal counts go on to the text, which covers at most
  // three codes.
  if (a.anzbelkz != b.anzbelkz) return order(a.anzbelkz, b.anzbelkz);
  if (a.anzbelkz == 0) return 0;
  const int c = codes_text(a).compare(codes_text(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The position in this table is the column number used by column_text, compare and
// compare_records. A column added or moved here needs the same change in both switches and in the
// upper limit of 7 in compare.
const FolderColumn kColumns[] = {{IDS_COL_QSIG_TYPE, 0, 68},   {IDS_COL_QSIG_NAME, 0, 120},
                                 {IDS_COL_QSIG_BELKZ, 0, 60},  {IDS_COL_QSIG_ACCESS, 0, 100},
                                 {IDS_COL_QSIG_MODULE, 0, 95}, {IDS_COL_QSIG_PARTNER, 0, 80},
                                 {IDS_COL_VKR, 0, 80},         {IDS_COL_STATE, 0, 95}};
const int kIcons[] = {IDI_QSIGIP, IDI_QSIGIP_OPEN};

class CQsigipFolder;

// The folder background's menu: New.
class CQsigipBackgroundMenu final : public Ferovan::CItemMenu<CQsigipBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }
  explicit CQsigipBackgroundMenu(CQsigipFolder* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The menu offers no default command. In the shell's contract a plain S_OK from this method
    // also says that no command ids were used.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_QSIGIP, first,
                                 Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command);
  HRESULT GetCommandString(uintptr_t, uint32_t, uint32_t*, char*, uint32_t) override { return E_NOTIMPL; }

 private:
  CQsigipFolder* owner_;  // kept alive by the reference SetFolder holds
};

// The menu of selected connections: Delete and Properties.
class CQsigipContextMenu final : public Ferovan::CItemMenu<CQsigipContextMenu> {
 public:
  // Maps the verb names to the commands that OnCommand handles. Command numbers are unique only
  // within one menu: 32770 is delete here but ID_PRINT among the module's other commands.
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"delete", ID_QSIGIP_DELETE}, {"properties", ID_QSIGIP_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_QSIGIP_ITEMS, first,
                                 Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_QSIGIP_DELETE) return Delete(invoking);
    if (command == ID_QSIGIP_PROPERTIES) return Properties(invoking);
    return E_INVALIDARG;
  }

 private:
  HRESULT Delete(HWND invoking);
  HRESULT Properties(HWND invoking);
  // Tells the folder the menu was made for, if it offers the notification interface; without a
  // folder or that interface the event is silently dropped. CQsigipFolder passes such events on in
  // OnChange.
  void Notify(uint32_t event, LPCITEMIDLIST item) {
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    if (notify) notify->OnChange(static_cast<int32_t>(event), item, nullptr);
  }
};

class CQsigipFolder final : public Ferovan::RowFolder<CQsigipFolder, CQsigipPidl, CQsigipPidlContainer, LinesFolderTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu item_icons clear_items icons kPlainNames kNoClassId"};
  static constexpr com::CLSID kClsid{};
  static constexpr HRESULT kNoClassId = E_NOTIMPL;  // made by the external-lines folder
  static constexpr bool kPlainNames = true;
  static const char* class_name() { return "CQsigipFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  // The texts come from the list's own records and need no service call, whereas sorting reads the
  // detail records. An item the list does not know leaves this method as an exception.
  std::string column_text(const CQsigipPidl& item, int column) {
    const vs_qsigipinfo2_t r = GetContainer().Find(item.list());
    switch (column) {
      case 0: return type_text(r);
      case 1: return bounded(r.name.qsigipname);
      case 2: return codes_text(r);
      case 3: {
        char text[kFrvIntrnrChars] = {};
        FrvGetStringFromIntrnr(text, sizeof text, r.ipbndlinfo.eurornr);
        return text;
      }
      case 4: return module_text(r);
      case 5: return bounded(r.partner_ipaddr.ipaddr);
      case 6: return FrvEnumText(FrvGetStringFromVerkehrsrichtung, r.ipbndlinfo.vkr);
      case 7: return FrvEnumText(FrvGetStringFromBtzus, r.status.btzus);
      default: return {};
    }
  }
  int image_index(const CQsigipPidl& item) {
    // Called only for its exception: an entry the list does not know must not get an icon. The
    // record itself is not needed, since the icon is the same for each connection.
    GetContainer().Find(item.list());
    return 1;
  }
  // Both entries must be known to the list and to the service; the order is that of the
  // service's records.
  int compare(platform::shell::LPARAM lparam, const CQsigipPidl& a, const CQsigipPidl& b) {
    const vs_qsigipinfo2_t x = GetContainer().Find(a.list()), y = GetContainer().Find(b.list());
    const auto dx = GetContainer().Detail(x.qsigipid);
    // The second record is requested only if the first one arrived, so a failing service shows one
    // message for this comparison and not two.
    const auto dy = dx ? GetContainer().Detail(y.qsigipid) : std::nullopt;
    if (!dx || !dy) throw CPidlContainer::e_unknown_pidl();
    // The shell passes the column in the low 16 bits of the parameter and flags above them, so the
    // upper bits have to be masked off.
    const int column = static_cast<int>(lparam & 0xFFFF);
    if (column > 7) throw com::ComError(E_INVALIDARG);
    return compare_records(column, *dx, *dy);
  }
  // Column 7 is handled by the default branch, which relies on compare having refused larger
  // numbers beforehand.
  static int compare_records(int column, const vs_qsigipinfo2_t& x, const vs_qsigipinfo2_t& y) {
    switch (column) {
      case 0: return order(x.ipbndlinfo.bndlnr, y.ipbndlinfo.bndlnr);
      case 1: {
        const int c = bounded(x.name.qsigipname).compare(bounded(y.name.qsigipname));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
      }
      case 2: return compare_codes(x, y);
      case 3: return CompareIntrnr(x.ipbndlinfo.eurornr, y.ipbndlinfo.eurornr);
      // Orders by the number of the module type, not by the text shown. The two other numbers in
      // the column take no part, so modules of one type compare as equal.
      case 4: return order(x.bg.typ, y.bg.typ);
      case 5: return compare_partner(x, y);
      case 6: return order(x.ipbndlinfo.vkr, y.ipbndlinfo.vkr);
      default: return order(x.status.btzus, y.status.btzus);
    }
  }


  // The answer does not depend on the item: it is the part of the request that lies in this fixed
  // set. SFGAO_FOLDER is not in it, which agrees with GetPidls listing connections as non-folders.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested &
           (shell::SFGAO_HASSUBFOLDER | shell::SFGAO_CANDELETE | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  std::string name_of(LPCITEMIDLIST pidl) { return type_text(GetContainer().Find(pidl)); }
  std::pair<int, int> item_icons(LPCITEMIDLIST) { return {IDI_QSIGIP, IDI_QSIGIP_OPEN}; }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CQsigipContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CQsigipBackgroundMenu>(AsShellFolder(), AbsoluteList().list(), 0, nullptr, riid, ppv,
                                                          this);
  }

  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return S_OK; }

  // The rows go with the connections' details kept beside them.
  HRESULT clear_items() {
    GetContainer().ClearAll();
    return S_OK;
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // New: the wizard makes the connection; its record joins the list.
  HRESULT NewConnection(HWND invoking) {
    auto scope = Enter();
    ComPtr<Ferovan::IFrvQsigipWizard> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvQsigipWizard, &wizard);
    if (com::FAILED(hr)) return hr;
    hr = wizard->DoModal(invoking);
    // Any answer but S_OK, a cancelled dialog included, goes back to the caller with the list
    // unchanged.
    if (hr != S_OK) return hr;
    vs_qsigipinfo2_t* record = nullptr;
    hr = wizard->GetData2(&record);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(record);
    // A success code without a record becomes E_FAIL, so the caller cannot take it for a new
    // connection and the pointer is not followed.
    if (com::FAILED(hr) || !record) return com::FAILED(hr) ? hr : E_FAIL;
    // Add copies the record, so the guard may free the wizard's memory on return. The folder
    // change is announced only once the item is in the list.
    if (!GetContainer().Add(*record)) return com::E_OUTOFMEMORY;
    return AnnounceFolderChange();
  }
};

HRESULT CQsigipBackgroundMenu::OnCommand(HWND invoking, unsigned command) {
  if (command != ID_QSIGIP_NEW) return E_INVALIDARG;
  return owner_->NewConnection(invoking);
}

// One question covers the whole selection; then each connection in turn is barred, deleted at the
// service, taken off the list and announced. The first failure stops the loop. Connections handled
// before it stay deleted and are already off the list, and the rest are untouched.
HRESULT CQsigipContextMenu::Delete(HWND invoking) {
  auto call = EnterCall();
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  CQsigipPidlContainer& container = CurrentQsigip();
  char text[1024] = {};
  std::string caption;
  try {
    // A single connection is named by its trunk group number, several only by their count. In the
    // first case an unknown item ends the call before any question appears.
    if (items.size() == 1) {
      Ferovan::FormatResourceString(text, sizeof text, IDS_QSIGIP_DELETE, container.Find(items[0].list()).ipbndlinfo.bndlnr);
      caption = ui::load_string(IDS_QSIGIP_DELETE_CAPTION);
    } else {
      Ferovan::FormatResourceString(text, sizeof text, IDS_QSIGIP_DELETE_MANY, static_cast<unsigned>(items.size()));
      caption = ui::load_string(IDS_QSIGIP_DELETE_MANY_CAPTION);
    }
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_FAIL;
  }
  // Declining is a normal outcome and returns S_OK.
  if (ui::message_box(invoking, text, caption, ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) return S_OK;
  ui::WaitCursor wait;
  try {
    frvtools::TelvoSession session;
    auto t5 = session.as<telvo::ITelvo5>();
    if (!t5) return S_OK;
    for (const CPidl& item : items) {
      const vs_qsigipinfo2_t r = container.Find(item.list());
      // Bar the connection first; the cursor is ended on every path. The poll asks again within
      // milliseconds (an offline system bars within a few polls), the waits growing to a second;
      // it is bounded.
      vs_lockinfo_t lock{VS_LOCKOBJ_QSIGIP, r.qsigipid, VS_LOCKTYPE_USUAL};
      // The argument only points to the lock description, so that local must stay alive until
      // PollLock returns.
      vs_lock_begin_arg_t arg{VS_BTZUS_GESPERRT, {1, &lock}};
      const HRESULT locked = Ferovan::PollLock(t5.get(), arg, 1000, 60, kFirstPollMs);
      // Handled before check_call so that the user reads which trunk group is in use and not a
      // general service error. The connection is not deleted and the remaining ones are not tried.
      if (locked == Ferovan::kLockPollTimeout) {
        char busy[512] = {};
        Ferovan::FormatResourceString(busy, sizeof busy, IDS_QSIGIP_IN_USE, r.ipbndlinfo.bndlnr);
        ui::message_box(invoking, busy, ui::load_string(IDS_QSIGIP_DELETE_CAPTION), ui::MB_ICONWARNING | ui::MB_OK);
        return locked;
      }
      frvtools::check_call(locked);
      // Comes only after the bar has been confirmed; a failed bar throws in the line before and
      // the connection is kept.
      frvtools::check_call(t5->qsigip_delete(r.qsigipid));
      // Only after the service has confirmed the deletion, and before the notification, so a view
      // that reacts to the event no longer finds the item. The record stays in records_ until the
      // next fill or ClearAll.
      container.Remove(item.list());
      Notify(shell::SHCNE_RMDIR, item.list());
    }
    session.end();
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_FAIL;
  } catch (const com::ComError& e) {
    FrvReportError(invoking, e);
    return e.error();
  }
  return S_OK;
}

HRESULT CQsigipContextMenu::Properties(HWND invoking) {
  auto call = EnterCall();
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  ComPtr<Ferovan::IFrvQsigipDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvQsigipDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  CQsigipPidlContainer& container = CurrentQsigip();
  std::vector<vs_qsigipinfo2_t> records;
  std::vector<vs_id_t> ids;
  std::vector<LPCITEMIDLIST> lists;
  try {
    // The three vectors run in parallel, one entry per selected item. The list pointers are
    // borrowed from the items, and the vectors live until the dialog has closed.
    for (const CPidl& item : items) {
      records.push_back(container.Find(item.list()));
      ids.push_back(records.back().qsigipid);
      lists.push_back(item.list());
    }
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_FAIL;
  }
  const com::ULONG version = frvtools::telvo_version();
  // Below version 8 the dialog gets the list's records together with their items; from version 8
  // on it gets just the ids.
  hr = version < 8 ? dialog->SetData2(records.data(), lists.data(), static_cast<uint32_t>(records.size()))
                   : dialog->SetIds(ids.data(), static_cast<int32_t>(ids.size()));
  if (com::FAILED(hr)) return hr;
  hr = dialog->DoModal(invoking);
  if (hr != S_OK) return hr;
  vs_qsigipinfo2_t* changed = nullptr;
  uint32_t count = 0;
  hr = dialog->GetData2(&changed, &count);
  // Set up before the result is checked, so the array is freed on the error path as well.
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(changed);
  if (com::FAILED(hr)) {
    FrvReportError(0, FrvComError::from_thread(hr));
    return hr;
  }
  // The array pointer is tested along with the index, so a count without an array stores nothing.
  // The records are stored before the notifications, because views answering them read their texts
  // from this container.
  for (uint32_t i = 0; changed && i < count; ++i) container.Store(changed[i]);
  if (count == 1) {
    Notify(shell::SHCNE_UPDATEITEM, items[0].list());
  } else {
    for (const CPidl& item : items) Notify(shell::SHCNE_UPDATEITEM, item.list());
  }
  return S_OK;
}

}  // namespace

// Passes no outer object, so the folder is not created as part of an aggregate.
HRESULT CreateQsigipFolder(REFIID riid, void** ppv) { return CQsigipFolder::create_instance(nullptr, riid, ppv); }

}  // namespace frvlines
