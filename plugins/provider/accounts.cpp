// The provider folder: the SIP accounts of one SIP trunk or tie line, read in batches of 20
// through the newest account search the server answers and kept per system and provider with
// their 348-byte records; the account menu (delete, properties in the account dialog) and the
// background menu (new account through the account wizard, the provider's own properties).
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "accounts.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/row_folder.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/search.h"
#include "ferovan/tagged_item.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtools/telvo_for.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/trace.h"
#include "sheets.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvprovider {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_UNEXPECTED;
using com::S_OK;
using Ferovan::CPidlContainer;
using frvtools::check_call;
using shell::HWND;

namespace {

// The tag marks the items of this folder. Making an item, recognising it and reading its key all
// have to use the same tag, with the account id as a 4-byte key behind it.
constexpr char kTag[] = "spp";
constexpr unsigned kBatch = 20;  // accounts asked per call

}  // namespace

// ---- records

std::string JoinAccountCodes(const vs_tlnrnr2_t (&codes)[10], bool show_empty) {
  std::string text;
  for (size_t i = 0; i < 10; ++i) {
    const char* code = reinterpret_cast<const char*>(codes[i].tlnrnr);
    // The length is bounded by the field size, since a code that fills its field has no
    // terminating zero.
    const size_t length = strnlen(code, sizeof codes[i].tlnrnr);
    // Without `show_empty` the list ends at the first empty code, even if later ones are filled.
    // The codes 10, empty and 12 give "10", but with `show_empty` they give "10,-,12" followed by
    // seven more dashes, so each code keeps its position.
    if (length == 0 && !show_empty) break;
    if (i) text.push_back(',');
    if (length == 0)
      text.push_back('-');
    else
      text.append(code, length);
  }
  return text;
}

// ---- items

bool ProviderPidl::IsProviderPidl(LPCITEMIDLIST pidl) { return Ferovan::IsTaggedItem(pidl, kTag, 4); }

// The item carries the account id alone, and everything else is looked up in the cached records.
// An item can therefore exist whose record is no longer held, and the methods below must expect
// that. The result is null when there is no memory.
LPITEMIDLIST ProviderPidl::FromAccount(const AccountRecord& record) {
  return Ferovan::MakeTaggedItem(kTag, frvtools::id_value(record.id));
}

uint32_t ProviderPidl::AccountId() const { return Ferovan::TaggedItemKey<uint32_t>(list(), kTag); }

// ---- the cache

HRESULT ProviderPidlContainer::GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Accounts are not folders, so an enumeration of folders alone gets nothing. It returns before
  // the records are cleared and leaves the cache as it was.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ClearRecords();
  try {
    frvtools::TelvoSession session;
    // ITelvo10 is required, and check_call throws without it. ITelvo15 is optional, and whether it
    // is there decides which search layout is used below.
    com::ComPtr<telvo::ITelvo10> t10;
    check_call(frvtools::TelvoFor(session.telvo(), &t10));
    auto t15 = session.as<telvo::ITelvo15>();
    // Adds the item and its record together, as each listed item needs a record under the same id.
    // The item passes to the caller through `items`.
    const auto add = [&](const AccountRecord& record) {
      LPITEMIDLIST item = ProviderPidl::FromAccount(record);
      if (!item) throw com::ComError(com::E_OUTOFMEMORY);
      items.push_back(item);
      records_[frvtools::id_value(record.id)] = record;
    };
    vs_sipaccountsearchfilter_t filter{VS_SIPACCOUNTSEARCH_PROVIDER, frvtools::id_of(provider_)};
    const auto begin = [&](vs_cookie_t** out) { return t10->sipaccountsearch_begin(&filter, out); };
    const auto end = [&](vs_cookie_t* cursor) { return t10->sipaccountsearch_end(cursor); };
    if (t15) {
      Ferovan::SearchRange<vs_sipaccountsearchinfo2listinfo_t> search(
          begin, [&](vs_cookie_t* c, vs_sipaccountsearchinfo2listinfo_t** out) { return t15->sipaccountsearch_next2(c, kBatch, out); },
          end);
      for (auto batch : search)
        for (const auto& r : batch) add(r);
      // The loop alone does not tell a finished search from one that broke off, so the result is
      // checked afterwards. Otherwise a partial list would pass for the complete one.
      check_call(search.finish());
    } else {
      Ferovan::SearchRange<vs_sipaccountsearchinfolistinfo_t> search(
          begin, [&](vs_cookie_t* c, vs_sipaccountsearchinfolistinfo_t** out) { return t10->sipaccountsearch_next(c, kBatch, out); },
          end);
      for (auto batch : search)
        for (const auto& r : batch) {
          // The older search gives a smaller record. It is copied into the wide layout first, so
          // the cache holds one layout whatever the server answers.
          AccountRecord wide;
          CopyAccountRecord(wide, r);
          add(wide);
        }
      check_call(search.finish());
    }
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    // Records read before the failure are dropped, so that half a list is not kept.
    ClearRecords();
    // The error is shown only when there is a window to show it over. Without one the caller
    // learns of it from the returned code alone.
    if (window) FrvReportError(window, e);
    return e.error();
  }
}

// Returns a copy made under the lock, so the caller can go on using it while another thread
// changes the cache. An account that is not held is an exception here, whereas FindRecord answers
// false for it.
AccountRecord ProviderPidlContainer::GetRecord(LPCITEMIDLIST item) const {
  const uint32_t id = ProviderPidl(item).AccountId();
  std::lock_guard hold(lock_);
  auto it = records_.find(id);
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

// Leaves `out` untouched when the account is not held.
bool ProviderPidlContainer::FindRecord(uint32_t account, AccountRecord& out) const {
  std::lock_guard hold(lock_);
  auto it = records_.find(account);
  if (it == records_.end()) return false;
  out = it->second;
  return true;
}

// Replaces a record that is already held and never inserts one, because a new record would have no
// item in the list to go with it.
bool ProviderPidlContainer::UpdateRecord(const AccountRecord& record) {
  std::lock_guard hold(lock_);
  auto it = records_.find(frvtools::id_value(record.id));
  if (it == records_.end()) return false;
  it->second = record;
  return true;
}

// Takes ownership of `item`. Item and record are added under one lock, so nobody who takes the
// lock sees one without the other. The account must be new to the cache, as no existing item is
// looked for.
void ProviderPidlContainer::AddAccount(LPITEMIDLIST item, const AccountRecord& record) {
  std::lock_guard hold(lock_);
  items_.push_back(item);
  records_[frvtools::id_value(record.id)] = record;
}

// Empties the records but not the items, so a full reset also needs Clear, as in clear_items.
void ProviderPidlContainer::ClearRecords() {
  std::lock_guard hold(lock_);
  records_.clear();
}

namespace {

// The containers of one system, by provider id.
struct ProviderContainers {
  // Guards the map only. Each container protects its own content with its own lock.
  std::mutex lock;
  std::map<uint32_t, std::unique_ptr<ProviderPidlContainer>> by_provider;
};

}  // namespace

// Makes the container at the first request for a provider, so the lookup does not fail for an
// unknown id but gives an empty container. The reference stays valid when others are added, since
// the map holds pointers. The system is the one that is current at the time of the call.
ProviderPidlContainer& GetCurrentSystemProviderContainer(uint32_t provider) {
  auto& all = Ferovan::GetCurrentSystemContainer<ProviderContainers>();
  std::lock_guard hold(all.lock);
  auto& slot = all.by_provider[provider];
  if (!slot) slot = std::make_unique<ProviderPidlContainer>(provider);
  return *slot;
}

// The tag is checked before the id is read from the item. A foreign item and an account the cache
// does not hold both give E_FAIL, and `out` keeps its content then.
HRESULT GetProviderRecord(uint32_t provider, LPCITEMIDLIST item, AccountRecord* out) {
  if (!ProviderPidl::IsProviderPidl(item)) return E_FAIL;
  return GetCurrentSystemProviderContainer(provider).FindRecord(ProviderPidl(item).AccountId(), *out) ? S_OK : E_FAIL;
}

// E_FAIL means that the container did not hold the item. DeleteAccounts ends its loop on that.
HRESULT RemoveProviderItem(uint32_t provider, LPCITEMIDLIST item) {
  return GetCurrentSystemProviderContainer(provider).Remove(item) ? S_OK : E_FAIL;
}

// Two items are made because the cache keeps one and the caller gets the other, which it must
// release with CoTaskMemFree. Both exist before anything is stored, so a lack of memory leaves the
// cache unchanged.
HRESULT AddProviderAccount(const AccountRecord& record, LPITEMIDLIST* item) {
  LPITEMIDLIST own = ProviderPidl::FromAccount(record);
  LPITEMIDLIST copy = ProviderPidl::FromAccount(record);
  if (!own || !copy) {
    if (own) com::CoTaskMemFree(own);
    if (copy) com::CoTaskMemFree(copy);
    return com::E_OUTOFMEMORY;
  }
  // The container is chosen by the record's own provider id, so that id has to be filled in before
  // the call.
  GetCurrentSystemProviderContainer(frvtools::id_value(record.providerid)).AddAccount(own, record);
  *item = copy;
  return S_OK;
}

// ---- the provider record by id, in the newest layout

ProviderRecord ReadProviderRecord(uint32_t provider) {
  frvtools::TelvoSession session;
  com::ComPtr<telvo::ITelvo10> t10;
  check_call(frvtools::TelvoFor(session.telvo(), &t10));
  ProviderRecord record{};
  const vs_id_t id = frvtools::id_of(provider);
  // The newest interface is tried first, because a server that offers a newer one can offer the
  // older ones too, and an older layout would then be read needlessly. The two older records are
  // widened to the layout of the newest.
  if (auto t15 = session.as<telvo::ITelvo15>()) {
    vs_sipproviderinfo3_t* out = nullptr;
    check_call(t15->sipproviderinfo3_get(id, &out));
    record = *out;
    // The server's record is memory handed to the caller. It is copied into `record` first and
    // then released.
    com::CoTaskMemFree(out);
  } else if (auto t11 = session.as<telvo::ITelvo11>()) {
    vs_sipproviderinfo2_t* out = nullptr;
    check_call(t11->sipproviderinfo2_get(id, &out));
    record = WidenRecord(*out);
    com::CoTaskMemFree(out);
  } else {
    vs_sipproviderinfo_t* out = nullptr;
    check_call(t10->sipproviderinfo_get(id, &out));
    record = WidenRecord(*out);
    com::CoTaskMemFree(out);
  }
  session.end();
  return record;
}

namespace {

// Column titles and the texts of the account state.
constexpr int IDS_ACC_NAME = 103, IDS_ACC_STATE = 115, IDS_ACC_INCOMING = 117, IDS_ACC_OUTGOING = 119;
constexpr int IDS_ACC_DELETE_ONE = 102, IDS_ACC_DELETE_MANY_CAPTION = 105, IDS_ACC_DELETE_ONE_CAPTION = 108,
              IDS_ACC_DELETE_MANY = 111;
constexpr int IDI_ACCOUNT = 114;
constexpr int IDM_ACCOUNT = 125, IDM_PROVIDER_BACKGROUND = 201;
constexpr unsigned ID_NEW_ACCOUNT = 32773;
// Menu entries are installed with ids counted from the `first` of the caller, so a command is
// found at `first` plus its distance from kMenuCommandBase.
constexpr unsigned kOffsetNewAccount = ID_NEW_ACCOUNT - Ferovan::kMenuCommandBase;

// The order has to match the cases of column_text: 0 name, 1 incoming, 2 outgoing, 3 state. A
// further column also needs the limit of 4 in `compare` raised.
const Ferovan::FolderColumn kColumns[] = {
    {IDS_ACC_NAME, 0, 100}, {IDS_ACC_INCOMING, 0, 100}, {IDS_ACC_OUTGOING, 0, 100}, {IDS_ACC_STATE, 0, 100}};
constexpr int kIcons[] = {IDI_ACCOUNT};

std::string AccountName(const AccountRecord& r) {
  return FieldText(reinterpret_cast<const char*>(r.accountname.sipaccountname), 32);
}

std::string StatusText(uint32_t status) {
  // The buffer starts zeroed, so the result is an empty text if nothing is written for a status.
  char text[256] = {};
  FrvGetStringFromSipAccStatus(text, sizeof text, static_cast<vs_sipaccstatus_t>(status));
  return text;
}

class CProviderFolder;

// The menu of selected accounts.
class CProviderContextMenu final : public Ferovan::CItemMenu<CProviderContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    // The table is static because the returned span only points to it.
    static const Ferovan::MenuVerb table[] = {{"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvprovider::module_resources(); }
  void SetProvider(uint32_t provider) { provider_ = provider; }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ACCOUNT,
                                             first, Ferovan::kMenuCommandBase);
    // Properties works on one account and is greyed for any other number of selected items. Delete
    // stays enabled, since it handles several.
    if (com::SUCCEEDED(hr) && Items().size() != 1)
      menu.enable(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase), false);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    // DeleteAccounts and ShowProperties may throw a ComError, and this is the place that shows it.
    // The failure codes they return go back without a message.
    try {
      switch (command) {
        case ID_DELETE:
          return DeleteAccounts(invoking);
        case ID_PROPERTIES:
          return ShowProperties(invoking);
        default:
          return E_INVALIDARG;
      }
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

 private:
  // Tells the folder of the change, which passes it on to the views. Without a folder, or with one
  // that lacks the interface, nothing happens and no error is returned.
  void Announce(int32_t event, LPCITEMIDLIST item) {
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder() && com::SUCCEEDED(Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
      notify->OnChange(event, item, nullptr);
  }
  HRESULT DeleteAccounts(HWND invoking);
  HRESULT ShowProperties(HWND invoking);

  uint32_t provider_ = 0;
};

// Deletes the selected accounts after one question. A stop halfway leaves the accounts deleted
// so far deleted and announced, so the views show what the database holds.
HRESULT CProviderContextMenu::DeleteAccounts(HWND invoking) {
  const auto& items = Items();
  if (items.empty()) return S_OK;
  char text[600];
  std::string caption;
  if (items.size() == 1) {
    AccountRecord r{};
    // The name in the question comes from the cache, so no session is opened before the user has
    // agreed.
    if (com::FAILED(GetProviderRecord(provider_, items.front().list(), &r))) return E_INVALIDARG;
    Ferovan::FormatResourceString(text, sizeof text, IDS_ACC_DELETE_ONE, AccountName(r));
    caption = ui::load_string(IDS_ACC_DELETE_ONE_CAPTION);
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_ACC_DELETE_MANY, static_cast<unsigned>(items.size()));
    caption = ui::load_string(IDS_ACC_DELETE_MANY_CAPTION);
  }
  // Any answer but Yes ends here with S_FALSE, with nothing deleted.
  if (ui::message_box(invoking, text, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return com::S_FALSE;
  // Holds the indexes of the items that are gone from both the server and the cache. They are
  // announced after the loop, on the normal way out as well as after an exception.
  std::vector<size_t> deleted;
  HRESULT result = S_OK;
  try {
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo10> t10;
    check_call(frvtools::TelvoFor(session.telvo(), &t10));
    for (size_t i = 0; i < items.size(); ++i) {
      AccountRecord r{};
      // The account id for the call is taken from the cached record, so an item whose record is
      // missing stops the loop.
      if (com::FAILED(GetProviderRecord(provider_, items[i].list(), &r))) {
        result = E_INVALIDARG;
        break;
      }
      HRESULT hr;
      {
        ui::WaitCursor wait;
        hr = t10->sipaccount_delete(r.id);
      }
      check_call(hr);
      // check_call has already thrown for failures. What is left here is a success code other than
      // S_OK, which does not count as a deletion and stops the loop.
      if (hr != S_OK) {
        result = E_FAIL;
        break;
      }
      // The item leaves the cache before it is announced, so a view that reacts by asking the
      // folder no longer finds it.
      if (com::FAILED(RemoveProviderItem(provider_, items[i].list()))) {
        result = E_UNEXPECTED;
        break;
      }
      deleted.push_back(i);
    }
    session.end();
  } catch (const com::ComError& e) {
    for (size_t i : deleted) Announce(static_cast<int32_t>(shell::SHCNE_DELETE), items[i].list());
    // Passed on to OnCommand, which shows the error and returns its code.
    throw;
  }
  for (size_t i : deleted) Announce(static_cast<int32_t>(shell::SHCNE_DELETE), items[i].list());
  return result;
}

// The account dialog over the first selected account; after OK the cache keeps the record the
// dialog stored.
HRESULT CProviderContextMenu::ShowProperties(HWND invoking) {
  if (Items().empty()) return E_INVALIDARG;
  const LPCITEMIDLIST item = Items().front().list();
  AccountRecord record{};
  if (com::FAILED(GetProviderRecord(provider_, item, &record))) return E_INVALIDARG;
  ComPtr<Ferovan::IFrvSipAccDialog2> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvSipAccDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  const vs_id_t provider = frvtools::id_of(provider_);
  if (hr = dialog->SetAccountInfo2(&record, &provider); com::FAILED(hr)) return hr;
  // Cancel is among the results other than S_OK. All of them go back as they are, and the cache is
  // left alone.
  if (hr = dialog->DoModal(invoking); hr != S_OK) return hr;
  AccountRecord stored{};
  // The dialog takes a pointer to a pointer, which is preset to `stored` so that the record is
  // asked for in this memory.
  vs_sipaccountinfo2_t* buffer = &stored;
  if (hr = dialog->GetAccountInfo2(&buffer); com::FAILED(hr)) return hr;
  // Fails when the account has left the cache while the dialog was open. The update comes before
  // the announcement, so that the views then read the new record.
  if (!GetCurrentSystemProviderContainer(provider_).UpdateRecord(stored)) return E_FAIL;
  Announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item);
  return S_OK;
}

// The folder's background menu: New account (greyed for a tie line with domain binding that
// has its one account) and Properties of the provider.
class CProviderBackgroundMenu final : public Ferovan::CItemMenu<CProviderBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvprovider::module_resources(); }
  explicit CProviderBackgroundMenu(CProviderFolder* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override;
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  CProviderFolder* owner_;  // kept alive by the reference SetFolder holds
};

// The container of the folder's provider for the current system; the folder base's own
// container is not used.
struct NoContainer : Ferovan::CPidlContainer {
  HRESULT GetPidls(HWND, com::DWORD, std::vector<LPITEMIDLIST>&) override { return S_OK; }
};

inline constexpr char kAccountFolderTrace[] = "frvprovider";  // the plug-in's trace channel
using AccountFolderTraits = Ferovan::OwnMenuRowTraits<&module_resources, kAccountFolderTrace>;

class CProviderFolder final : public Ferovan::RowFolder<CProviderFolder, ProviderPidl, NoContainer, AccountFolderTraits,
                                                        Ferovan::IFrvNotificationHandler> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds create_item_menu create_background_menu ensure_items with_items clear_items registration icons kForeignItem kCompareAnyColumn kHeldItemsOnly kEnsureWithOwner kNoClassId kNoChild kNotificationProfile"};
  static constexpr CLSID kClsid{};
  static constexpr bool kEnsureWithOwner = true;
  static constexpr bool kHeldItemsOnly = true;     // every given item must be an account of the provider
  static constexpr bool kCompareAnyColumn = true;  // the records are read before the column
  static constexpr HRESULT kForeignItem = E_INVALIDARG;
  // Made by the provider list; accounts open nothing.
  static constexpr HRESULT kNoClassId = E_UNEXPECTED, kNoChild = E_UNEXPECTED;
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_HWBG;
  static const char* class_name() { return "ProviderFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  void SetProviderId(uint32_t provider) { provider_ = provider; }
  uint32_t provider() const { return provider_; }
  // Looked up anew at each call, so the folder follows the current system and keeps no reference
  // of its own.
  ProviderPidlContainer& Accounts() { return GetCurrentSystemProviderContainer(provider_); }

  std::string column_text(const ProviderPidl& item, int column) {
    // Throws when the cache does not hold the account, whatever the column is.
    const AccountRecord r = Accounts().GetRecord(item.list());
    switch (column) {
      case 0:
        return AccountName(r);
      case 1:
        // All ten positions are shown, with a dash for an empty one, whereas the outgoing numbers
        // below end at the first empty one.
        return JoinAccountCodes(r.arrdurchwahl, true);
      case 2: {
        ProviderRecord p{};
        // The provider is needed for this column alone. With explicit selection the account has
        // one outgoing number in a field of its own, and otherwise the outgoing numbers are those
        // of its list.
        if (const HRESULT hr = SipGetProviderById(provider_, &p); com::FAILED(hr)) throw com::ComError(hr);
        if (p.selection == VS_SIPACCOUNTSELECTION_EXPLICIT)
          return FieldText(reinterpret_cast<const char*>(r.accselnr.tlnrnr), sizeof r.accselnr.tlnrnr);
        return JoinAccountCodes(r.arrrnr, false);
      }
      case 3:
        return StatusText(r.status);
      default:
        return {};
    }
  }

  int image_index(const ProviderPidl&) { return 0; }
  bool is_item(LPCITEMIDLIST item) const { return ProviderPidl::IsProviderPidl(item); }
  bool holds(LPCITEMIDLIST item) {
    AccountRecord r{};
    return com::SUCCEEDED(GetProviderRecord(provider_, item, &r));
  }
  // Every column sorts by the in-folder name, byte by byte; accounts the cache does not hold
  // answer E_UNEXPECTED before the column is looked at.
  int compare(shell::LPARAM lparam, const ProviderPidl& a, const ProviderPidl& b) {
    AccountRecord ra{}, rb{};
    try {
      ra = Accounts().GetRecord(a.list());
      rb = Accounts().GetRecord(b.list());
    } catch (const CPidlContainer::e_unknown_pidl&) {
      throw com::ComError(E_UNEXPECTED);
    }
    // The low 16 bits of the parameter are the column, and the upper bits may hold flags, so they
    // are masked off before the check.
    if ((lparam & 0xFFFF) >= 4) throw com::ComError(E_INVALIDARG);
    const std::string x = AccountName(ra), y = AccountName(rb);
    // The one added byte takes in the terminating zero of the shorter name. "Ab" therefore sorts
    // before "Abc", as its zero is compared with the "c". Without it the two would count as equal.
    const int c = std::memcmp(x.c_str(), y.c_str(), std::min(x.size(), y.size()) + 1);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }

  // The provider's accounts.
  template <class Body>
  HRESULT with_items(Body&& body) {
    return body(Accounts());
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t data) override {
    // Only checks that the account is held, since the record itself is not used. The scope ends
    // with the try block, before the base class is called.
    try {
      auto scope = Enter();
      Accounts().GetRecord(item);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_UNEXPECTED;
    }
    return RowFolder::GetListViewItem(item, out, data);
  }

  HRESULT ensure_items(HWND owner) { return EnsureLoaded(owner); }
  // Delete is the one attribute an account has, and it is reported only when it was asked for.
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }
  std::string name_of(LPCITEMIDLIST pidl) {
    AccountRecord r{};
    if (com::FAILED(GetProviderRecord(provider_, pidl, &r))) throw com::ComError(E_INVALIDARG);
    return AccountName(r);
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CProviderContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    // The class is needed to set items, folder and provider, which the interface does not offer.
    // All three are set before the menu is handed out: without the provider its records would be
    // sought in the wrong container, and without the folder no change would be announced.
    auto* own = static_cast<CProviderContextMenu*>(menu.get());
    own->SetItems(count, items);
    own->SetFolder(AsShellFolder(), AbsoluteList().list());
    own->SetProvider(provider_);
    return menu->QueryInterface(riid, ppv);
  }
  HRESULT create_background_menu(com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CProviderBackgroundMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this);
    if (com::FAILED(hr)) return hr;
    static_cast<CProviderBackgroundMenu*>(menu.get())->SetFolder(AsShellFolder(), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }

  HRESULT clear_items() {
    auto& c = Accounts();
    // Both calls are needed. Clear is for the items, and without ClearRecords the old records
    // would still be found by their ids.
    c.Clear();
    c.ClearRecords();
    return S_OK;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // New account: the account wizard of the provider; the created account joins the cache.
  HRESULT NewAccount(HWND invoking) {
    auto scope = Enter();
    ComPtr<Ferovan::IFrvSipAccWizard2> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvSipAccWizard, &wizard);
    if (com::FAILED(hr)) return hr;
    const vs_id_t provider = frvtools::id_of(provider_);
    // Leaving the wizard without an account is no error for the caller, so this way out also
    // returns S_OK.
    if (wizard->DoModal(invoking, &provider) != S_OK) return S_OK;
    AccountRecord created{};
    vs_sipaccountinfo2_t* buffer = &created;
    if (com::FAILED(wizard->GetAccountInfo2(&buffer))) return S_OK;
    // Only a record the server returned has an id of its own.
    if (frvtools::id_value(created.id) == 0) return S_OK;
    // AddProviderAccount picks the container by this id. Left at 0, the account would land in the
    // container of provider 0 and not appear in this folder.
    if (frvtools::id_value(created.providerid) == 0) created.providerid = provider;
    LPITEMIDLIST item = nullptr;
    if (com::SUCCEEDED(AddProviderAccount(created, &item))) {
      // The account is in the cache by now, so a view that reacts can read its record. The item is
      // the caller's own copy and is released right after.
      AnnounceItemChange(static_cast<int32_t>(shell::SHCNE_MKDIR), item);
      com::CoTaskMemFree(item);
    }
    return S_OK;
  }

  // Properties of the folder: the provider's own sheet; a write reaches the SIP root's cache.
  HRESULT ShowProviderProperties(HWND invoking) {
    auto scope = Enter();
    try {
      // Read from the server each time, so the sheet opens with the current record and not with
      // one cached earlier.
      ProviderRecord record = ReadProviderRecord(provider_);
      if (ShowProviderSheet(invoking, record)) SipUpdateProvider(record);
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

  bool notifications_registered() const { return registration_.active(); }

 private:
  HRESULT EnsureLoaded(HWND owner) {
    // The flag must include SHCONTF_NONFOLDERS, because GetPidls lists nothing without it.
    return Accounts().EnsureItemsLoaded(AsShellFolder(), owner, shell::SHCONTF_NONFOLDERS);
  }
  uint32_t provider_ = 0;
  frvnfclient::NotificationRegistration registration_;
};

HRESULT CProviderBackgroundMenu::QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t,
                                                  uint32_t flags) {
  // A caller that wants the default entry alone gets the menu back unchanged.
  if (flags & shell::CMF_DEFAULTONLY) return S_OK;
  auto call = EnterCall();
  ProviderRecord p{};
  if (const HRESULT hr = SipGetProviderById(owner_->provider(), &p); com::FAILED(hr)) return hr;
  const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                           IDM_PROVIDER_BACKGROUND, first, Ferovan::kMenuCommandBase);
  // All three conditions must hold: trunk type 1 with DDI type 3 and at least one account in the
  // cache. With an empty cache, or any other pair of types, the entry stays enabled.
  if (com::SUCCEEDED(hr) && p.trunktype == 1 && p.dditype == 3 && owner_->Accounts().size() > 0)
    menu.enable(first + kOffsetNewAccount, false);
  return hr;
}

HRESULT CProviderBackgroundMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_NEW_ACCOUNT:
      return owner_->NewAccount(invoking);
    case ID_PROPERTIES:
      return owner_->ShowProviderProperties(invoking);
    default:
      return E_INVALIDARG;
  }
}

}  // namespace

HRESULT CreateProviderFolder(uint32_t provider, LPCITEMIDLIST absolute, com::REFIID riid, void** ppv) {
  if (!ppv) return com::E_POINTER;
  *ppv = nullptr;
  ComPtr<shell::IShellFolder> made;
  HRESULT hr = CProviderFolder::create_instance(nullptr, shell::IShellFolder::iid, made.put_void());
  if (com::FAILED(hr)) return hr;
  auto* folder = static_cast<CProviderFolder*>(static_cast<Ferovan::IFrvShellFolder*>(made.get()));
  // The provider is set before the folder is handed out, since the container, the columns and the
  // menus all depend on it.
  folder->SetProviderId(provider);
  ComPtr<shell::IPersistFolder> persist;
  if (hr = made->QueryInterface(shell::IPersistFolder::iid, persist.put_void()); com::FAILED(hr)) return hr;
  // Gives the folder its place in the tree. The menus later receive this absolute list together
  // with the folder.
  if (hr = persist->Initialize(absolute); com::FAILED(hr)) return hr;
  return made->QueryInterface(riid, ppv);
}

namespace testing {
// Destroys the containers of the current system, so a reference obtained earlier must not be used
// afterwards.
void reset_accounts() {
  auto& all = Ferovan::GetCurrentSystemContainer<ProviderContainers>();
  std::lock_guard hold(all.lock);
  all.by_provider.clear();
}
}  // namespace testing

}  // namespace frvprovider
