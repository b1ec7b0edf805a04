// The network-connection folder ("Connections" below the network root): the network components
// of the current system read in batches of 10 and kept per system, with their DHCP names looked
// up one id at a time. New, Properties and Delete go through the connection dialog, which
// writes the records itself; the folder keeps what the dialog hands back.
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/row_folder.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/search.h"
#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "id_rows.h"
#include "lan.h"
#include "platform/bytes.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvlan {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidlContainer;
using frvtools::check_call;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

constexpr unsigned kBatch = 10;  // components asked per call

}  // namespace

int CompareAddressFields(const vs_ipaddr_t& a, const vs_ipaddr_t& b) {
  const int64_t x = FrvDottedQuadValue(a.ipaddr, sizeof a.ipaddr), y = FrvDottedQuadValue(b.ipaddr, sizeof b.ipaddr);
  if (x >= 0 && y >= 0) return x < y ? -1 : x > y ? 1 : 0;
  if (x >= 0) return -1;  // addresses before other texts
  if (y >= 0) return 1;
  // Neither field is an address here, an empty one included. The size bounds the comparison, so a
  // text that fills its field without a terminator is not read past its end.
  const int c = std::strncmp(a.ipaddr, b.ipaddr, sizeof a.ipaddr);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

namespace {

// The components of one system: the items in listing order and the records by id. Clearing
// frees the items only; a fill overwrites the records of the components it lists.
class CNcPidlContainer : public IdRecordContainer<CNcPidl, NcRecord, &NcRecord::ncid> {
 public:
  // Raised when the service holds no DHCP entry for an id.
  class e_unknown_dhcp : public e_unknown_pidl {};

  // Newer services are asked through ITelvo5, whose records include the module; others through
  // ITelvo3, whose shorter records are widened. A session that offers neither interface yields an
  // empty listing and S_OK.
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // Components are listed as non-folders, so a caller that wants folders only gets success and
    // no items, without a session being opened.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    try {
      frvtools::TelvoSession session;
      if (auto t5 = session.as<telvo::ITelvo5>()) {
        vs_ncsearchfilter2_t filter{VS_NCSF2DISCR_NONE, {}};
        Ferovan::SearchRange<vs_ncsearchinfo2listinfo_t> search(
            [&](vs_cookie_t** out) { return t5->ncsearch_begin2(&filter, out); },
            [&](vs_cookie_t* cursor, vs_ncsearchinfo2listinfo_t** out) {
              // The argument is built anew for each call because it carries the cursor's current
              // value next to the batch size.
              vs_ncsearch_next2_arg_t arg{*cursor, kBatch};
              return t5->ncsearch_next2(&arg, out);
            },
            [&](vs_cookie_t* cursor) { return end_search(t5.get(), cursor); });
        for (auto batch : search)
          for (const vs_ncinfo2_t& record : batch) add(items, record);
        // The loop ends the same way at the end of the list and after a failed call; checking
        // finish() tells the two apart, so that a listing cut short is reported.
        check_call(search.finish());
      } else if (auto t3 = session.as<telvo::ITelvo3>()) {
        vs_ncsearchfilter_t all = VS_NCSEARCHMASK_ALL;
        Ferovan::SearchRange<vs_ncsearchinfolistinfo_t> search(
            [&](vs_cookie_t** out) { return t3->ncsearch_begin(&all, out); },
            [&](vs_cookie_t* cursor, vs_ncsearchinfolistinfo_t** out) {
              vs_ncsearch_next_arg_t arg{*cursor, kBatch};
              return t3->ncsearch_next(&arg, out);
            },
            [&](vs_cookie_t* cursor) { return end_search(t3.get(), cursor); });
        for (auto batch : search)
          for (const vs_ncinfo_t& old : batch) {
            vs_ncinfo2_t record{};
            // This relies on vs_ncinfo_t having the layout of the first bytes of vs_ncinfo2_t. The
            // record is zeroed beforehand, so the bytes the older record lacks read as zero.
            std::memcpy(&record, &old, sizeof old);  // the same fields without the module
            add(items, record);
          }
        check_call(search.finish());
      }
      session.end();
      return S_OK;
    } catch (const com::ComError& e) {
      // The error is shown on the caller's window and also returned, so the caller can tell a
      // failed listing from an empty one.
      FrvReportError(window, e);
      return e.error();
    }
  }

 private:
  // A template because the two search versions end through different interface types with the same
  // call.
  template <class T>
  static HRESULT end_search(T* telvo, vs_cookie_t* cursor) {
    vs_bool_t* done = nullptr;
    const HRESULT hr = telvo->ncsearch_end(*cursor, &done);
    // The flag is allocated by the call and freed here whatever the result; only the HRESULT
    // counts. Freeing null does nothing, so a call that failed before setting it needs no extra
    // check.
    com::CoTaskMemFree(done);
    return hr;
  }
};

// The DHCP names of one system, read one id at a time until the folder is refreshed.
LookupCache<vs_dhcpinfo_t>& CurrentDhcpNames() { return CurrentLookups<vs_dhcpinfo_t>(); }

// The DHCP entry of `id`: nothing after a COM error (shown); throws e_unknown_dhcp when the
// server has no entry for it.
std::optional<vs_dhcpinfo_t> LookUpDhcp(const vs_id_t& id) {
  auto& cache = CurrentDhcpNames();
  // A name already read is answered without opening a session, so drawing or scrolling the rows
  // again costs no call.
  if (const vs_dhcpinfo_t* kept = cache.find(frvtools::id_value(id))) return *kept;
  try {
    frvtools::TelvoSession session;
    auto t3 = session.as<telvo::ITelvo3>();
    if (!t3) throw CNcPidlContainer::e_unknown_dhcp();
    vs_dhcpinfo_t* answer = nullptr;
    check_call(t3->dhcpinfo_get(id, &answer));
    // A missing entry is not put in the cache, so the next request for this id asks the server
    // again. The same holds after a COM error.
    if (!answer) throw CNcPidlContainer::e_unknown_dhcp();
    // The entry is copied out before the server's block is freed, since both the cache and the
    // caller use it afterwards.
    const vs_dhcpinfo_t info = *answer;
    com::CoTaskMemFree(answer);
    session.end();
    cache.records[frvtools::id_value(id)] = info;
    return info;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return std::nullopt;
  }
}

// The columns of interface version 5 and later; earlier versions have no "WC" column.
const Ferovan::FolderColumn kColumns[] = {
    {IDS_CONNECTION, 0, 100}, {IDS_MODULE, 0, 100}, {IDS_DNS1, 0, 100},   {IDS_DNS2, 0, 100}, {IDS_DOMAIN, 0, 90},
    {IDS_NETMASK, 0, 100},    {IDS_GATEWAY, 0, 100}, {IDS_TFTP, 0, 100}, {IDS_DHCP_NAME, 0, 100}};
// Without the module column every later index moves down by one: column 1 is the first DNS server
// here but the module in kColumns. Code that gets an index must therefore look up its title and
// not rely on the number.
const Ferovan::FolderColumn kOldColumns[] = {{IDS_CONNECTION, 0, 100}, {IDS_DNS1, 0, 100},    {IDS_DNS2, 0, 100},
                                             {IDS_DOMAIN, 0, 90},      {IDS_NETMASK, 0, 100}, {IDS_GATEWAY, 0, 100},
                                             {IDS_TFTP, 0, 100},       {IDS_DHCP_NAME, 0, 100}};
constexpr int kIcons[] = {IDI_CONNECTIONS, IDI_CONNECTION};

// column_text and compare both resolve their index through this function, so that a column shows
// and sorts the same field. A column added to one table needs a case in both switches, or it falls
// to their defaults, which stand for the DHCP name.
std::span<const Ferovan::FolderColumn> CurrentColumns() {
  if (frvtools::telvo_version() >= 5) return kColumns;
  return kOldColumns;
}

std::string ModuleText(const vs_bg_t& bg) {
  // Zeroed so that the text reads as empty if the call writes nothing for the type.
  char type[201] = {};
  FrvGetStringFromBgtyp(type, sizeof type, bg.typ);
  char text[300];
  Ferovan::FormatResourceString(text, sizeof text, IDS_MODULE_TEXT, type, bg.r, bg.e);
  return text;
}

class CNcFolder;

// The menu of selected components: delete and properties.
class CNcContextMenu final : public Ferovan::CItemMenu<CNcContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    // The verb names let a command be invoked by name; the ids are those that OnCommand tells
    // apart.
    static const Ferovan::MenuVerb table[] = {{"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlan::module_resources(); }

  // Properties is the default entry, so that a double click on a row opens its sheet.
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_CONNECTION_ITEM,
                                             first, Ferovan::kMenuCommandBase);
    // Installed entries keep their distance from the base: ID_PROPERTIES is 9 above ID_DELETE, so
    // its entry lies 9 above that of delete in the caller's range too. The default is set only
    // once the menu is installed, as the entry does not exist before.
    if (com::SUCCEEDED(hr)) menu.set_default(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase));
    return hr;
  }
  // Defined below CNcFolder, because it calls that class's methods and needs its full definition.
  HRESULT OnCommand(HWND invoking, unsigned command);
};

// Shows the container's records as rows and carries out the commands. Cell texts, sorting and
// names read the record by the item's id, because the item itself holds nothing else. The commands
// change the container first and then notify the views through OnChange, so that a view reading
// again finds the new state.
class CNcFolder final : public IdRowFolder<CNcFolder, CNcPidl, CNcPidlContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu other_object clear_items icons OnBackgroundCommand kCompareAnyColumn kPlainNames kNoBackgroundMenu kNoClassId"};
  static constexpr bool kNoBackgroundMenu = true;  // the background menu through OnBackgroundCommand
  static constexpr int kObjectIcons[] = {IDI_CONNECTIONS, IDI_CONNECTIONS_OPEN};
  static const char* class_name() { return "CNcFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return CurrentColumns(); }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CNcPidl& item, int column) {
    // Read before the column is checked, so an item the container does not know throws even for a
    // column out of range.
    const NcRecord r = GetContainer().GetInfo(item);
    const auto set = CurrentColumns();
    // An index outside the current set gives an empty cell, while compare refuses it with
    // E_INVALIDARG.
    if (column < 0 || static_cast<size_t>(column) >= set.size()) return {};
    switch (set[static_cast<size_t>(column)].title) {
      case IDS_CONNECTION:
        return frvtools::record_text(r.name.ncname, sizeof r.name.ncname);
      case IDS_MODULE:
        return ModuleText(r.sbg);
      case IDS_DNS1:
        return field(r.dns1.ipaddr, 16);
      case IDS_DNS2:
        return field(r.dns2.ipaddr, 16);
      case IDS_DOMAIN:
        return frvtools::record_text(r.dname.domainname, sizeof r.dname.domainname);
      case IDS_NETMASK:
        return field(r.netmask.ipaddr, 16);
      case IDS_GATEWAY:
        return field(r.defgw.ipaddr, 16);
      case IDS_TFTP:
        return field(r.tftpipadr.ipaddr, 16);
      default: {
        // Id 0 refers to no DHCP entry, so the fixed text stands in the cell and the server is not
        // asked.
        if (frvtools::id_value(r.dhcpid) == 0) return ui::load_string(IDS_EXTERNAL);
        const auto info = LookUpDhcp(r.dhcpid);
        // After a COM error, which LookUpDhcp has already shown, the cell stays empty. An id
        // without an entry leaves this method as e_unknown_dhcp, which callers can catch as
        // e_unknown_pidl.
        return info ? frvtools::record_text(info->name.dhcpname, sizeof info->name.dhcpname) : std::string();
      }
    }
  }
  // Sorting in the current column set; the address columns by value where the first reads as
  // the smaller address. Ties go by name, then by id (as a number), so that the order stays
  // strict.
  int compare(shell::LPARAM lparam, const CNcPidl& a, const CNcPidl& b) {
    const NcRecord x = GetContainer().GetInfo(a), y = GetContainer().GetInfo(b);
    const auto set = CurrentColumns();
    // Only the low 16 bits carry the column; 0x00010002 sorts by column 2.
    const size_t column = static_cast<size_t>(lparam & 0xFFFF);
    if (column >= set.size()) throw com::ComError(E_INVALIDARG);
    int order = 0;
    switch (set[column].title) {
      case IDS_CONNECTION:
        // Byte order, so upper case sorts before lower case. The limit of 32 covers a name without
        // a terminator.
        order = std::strncmp(x.name.ncname, y.name.ncname, 32);
        break;
      case IDS_DOMAIN:
        order = std::strncmp(x.dname.domainname, y.dname.domainname, 32);
        break;
      case IDS_MODULE:
        // Only the type's number counts, not its text; modules of equal type are ordered by the
        // component's name below.
        order = static_cast<int>(x.sbg.typ) < static_cast<int>(y.sbg.typ)   ? -1
                : static_cast<int>(x.sbg.typ) > static_cast<int>(y.sbg.typ) ? 1
                                                                             : 0;
        break;
      case IDS_DNS1:
        order = CompareAddressFields(x.dns1, y.dns1);
        break;
      case IDS_DNS2:
        order = CompareAddressFields(x.dns2, y.dns2);
        break;
      case IDS_NETMASK:
        order = CompareAddressFields(x.netmask, y.netmask);
        break;
      case IDS_GATEWAY:
        order = CompareAddressFields(x.defgw, y.defgw);
        break;
      case IDS_TFTP:
        order = CompareAddressFields(x.tftpipadr, y.tftpipadr);
        break;
      default:
        // Comparing the names would need a lookup on the server for each id not yet read, in the
        // middle of a sort. The rows therefore end up ordered by component name.
        order = 0;  // DHCP names compare as equal
    }
    if (order) return order;
    if ((order = std::strncmp(x.name.ncname, y.name.ncname, 32))) return order < 0 ? -1 : 1;
    // Two components may share a name, so the id decides last; zero is left for equal ids only.
    const uint32_t i = platform::get_u32(x.ncid.id, 0), j = platform::get_u32(y.ncid.id, 0);
    return i < j ? -1 : i > j ? 1 : 0;
  }

  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CNcContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }
  // "Connection <name>" whatever the flags.
  std::string name_of(LPCITEMIDLIST pidl) {
    const NcRecord r = GetContainer().GetInfo(CNcPidl(pidl));
    char text[300];
    Ferovan::FormatResourceString(text, sizeof text, IDS_CONNECTION_NAME,
                                  frvtools::record_text(r.name.ncname, sizeof r.name.ncname));
    return text;
  }

  HRESULT clear_items() {
    GetContainer().Clear();
    // The names are dropped together with the items; otherwise a DHCP entry renamed on the server
    // would keep its old name after a refresh.
    CurrentDhcpNames().forget();
    return S_OK;
  }

  // The background menu's "Create New Network Connection".
  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) {
    if (command != ID_NEW_CONNECTION) return E_INVALIDARG;
    auto scope = Enter();
    ComPtr<Ferovan::IFrvNcDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject<Ferovan::IFrvNcDialog>(Ferovan::CLSID_NcDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    // An empty selection opens the dialog without an existing component, which is how a new one is
    // created.
    if (com::FAILED(hr = dialog->SetComponents(nullptr, 0))) return hr;
    hr = dialog->DoModal(invoking);
    // Any result other than S_OK, a success code included, ends the command here, so records are
    // fetched only after a dialog closed with S_OK.
    if (hr != S_OK) return hr;
    vs_ncinfo2_t* records = nullptr;
    uint32_t count = 0;
    if (com::FAILED(hr = dialog->GetComponents2(&records, &count))) return hr;
    for (uint32_t i = 0; records && i < count; ++i) {
      GetContainer().AddInfo(records[i]);
      // The notification names the folder itself, since a new component has no row yet that a view
      // could update.
      OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), AbsoluteList().list(), nullptr);
    }
    // The dialog hands over the array as one block that the caller frees, after the container has
    // taken the records.
    com::CoTaskMemFree(records);
    return S_OK;
  }

  // Properties of the selected components through the dialog; the records it returns replace
  // the folder's.
  HRESULT Properties(HWND invoking, const std::vector<Ferovan::CPidl>& items) {
    auto scope = Enter();
    try {
      std::vector<vs_id_t> ids;
      // The ids are collected before the dialog is created, so a selected item that the container
      // no longer knows ends the command with E_FAIL and no window appears.
      for (const auto& item : items) ids.push_back(GetContainer().GetInfo(CNcPidl(item.list())).ncid);
      ComPtr<Ferovan::IFrvNcDialog> dialog;
      HRESULT hr = Ferovan::CreateDialogObject<Ferovan::IFrvNcDialog>(Ferovan::CLSID_NcDialog, &dialog);
      if (com::FAILED(hr)) return hr;
      if (com::FAILED(hr = dialog->SetComponents(ids.data(), static_cast<int32_t>(ids.size())))) return hr;
      hr = dialog->DoModal(invoking);
      if (hr != S_OK) return hr;
      vs_ncinfo2_t* records = nullptr;
      uint32_t count = 0;
      if (com::FAILED(hr = dialog->GetComponents2(&records, &count))) return hr;
      for (uint32_t i = 0; records && i < count; ++i) GetContainer().SetInfo(records[i]);
      com::CoTaskMemFree(records);
      if (!items.empty()) OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), items.front().list(), nullptr);
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_FAIL;
    }
  }

  // Deletes the selected components after the user confirmed; a failure stops at that one.
  HRESULT Delete(HWND invoking, const std::vector<Ferovan::CPidl>& items) {
    auto scope = Enter();
    if (items.empty()) return S_OK;
    try {
      char text[400];
      int caption;
      if (items.size() == 1) {
        const NcRecord r = GetContainer().GetInfo(CNcPidl(items.front().list()));
        Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_ONE,
                                      frvtools::record_text(r.name.ncname, sizeof r.name.ncname));
        caption = IDS_DELETE_ONE_CAPTION;
      } else {
        Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_MANY, static_cast<unsigned>(items.size()));
        caption = IDS_DELETE_MANY_CAPTION;
      }
      if (ui::message_box(invoking, text, ui::load_string(caption), ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return S_OK;
      // Opened only after the answer, so no session is held while the question is on the screen.
      frvtools::TelvoSession session;
      auto t3 = session.as<telvo::ITelvo3>();
      if (!t3) return S_OK;
      for (const auto& item : items) {
        // The id is read first because the server call needs it and the container's entry is
        // removed right after.
        const vs_id_t id = GetContainer().GetInfo(CNcPidl(item.list())).ncid;
        // A failure throws before the row is removed, so the folder keeps showing what the server
        // still has. With three selected and the second failing, the first is gone while the
        // second and third stay listed.
        check_call(t3->nc_delete(id));
        GetContainer().Remove(item.list());
        OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), item.list(), nullptr);
      }
      session.end();
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_FAIL;
    }
  }
};

HRESULT CNcContextMenu::OnCommand(HWND invoking, unsigned command) {
  // The cast holds because this menu is created only by CNcFolder::create_item_menu, which passes
  // its own folder. Creating it from another folder class would make the pointer invalid.
  auto* folder = static_cast<CNcFolder*>(static_cast<Ferovan::IFrvShellFolder*>(Folder()));
  if (!folder) return E_FAIL;
  if (command == ID_DELETE) return folder->Delete(invoking, Items());
  if (command == ID_PROPERTIES) return folder->Properties(invoking, Items());
  return E_INVALIDARG;
}

}  // namespace

HRESULT CreateNcFolder(com::REFIID riid, void** ppv) {
  // Cleared first, so that the caller finds null after a failure.
  if (ppv) *ppv = nullptr;
  return CNcFolder::create_instance(nullptr, riid, ppv);
}

namespace testing {
// Works on the current system's caches: the root's children, the components and their DHCP names,
// then the IP-hardware folder's own state.
void reset_state() {
  ResetRootContainer();
  Ferovan::GetCurrentSystemContainer<CNcPidlContainer>().Reset();
  CurrentDhcpNames() = LookupCache<vs_dhcpinfo_t>{};
  reset_iphw_state();
}
}  // namespace testing

}  // namespace frvlan
