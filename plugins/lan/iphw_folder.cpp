// The IP-hardware folder ("IP hardware" below the network root): the IP hardware objects of the
// current system read with the newest search the server answers and kept per system in the
// widest record, with the network connection of each row looked up one id at a time. The
// background menu creates objects through the IP-device dialog and imports them through the
// import wizard; the item menu opens, deletes and edits the selected objects.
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
#include "frvtools/webconfig.h"
#include "id_rows.h"
#include "lan.h"
#include "sip_sheet.h"
#include "platform/bytes.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "signon/interfaces.h"
#include "systems/interfaces.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvlan {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidlContainer;
using frvtools::check_call;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

// Used by all four search variants in GetPidls. With 10 per call, a system of 25 objects takes at
// least three calls to read.
constexpr unsigned kBatch = 10;  // objects asked per call

// Strictly -1, 0 or 1 from a comparison result.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// Maps the numeric device type to the class that decides menus, editing and deletion. The ranges
// leave gaps on purpose to the switch: 16 to 35 are system telephones, 36 to 42 SIP telephones,
// while 43 and 44 are deletable devices and 45 to 47 SIP telephones again. Whatever no case names,
// such as 0, 4 or 48, is Internal. That matters for the all-zero record of GetInfoOrZero: its type
// 0 counts as Internal, so Delete leaves such an item alone.
IphwClass ClassOfIphwtyp(uint32_t type) {
  switch (type) {
    case 1: case 2: case 8: case 9: case 13:
      return IphwClass::SystemTelephone;
    case 3: case 14: case 15: case 43: case 44:
      return IphwClass::OtherDeletable;
    case 45: case 46: case 47:
      return IphwClass::SipTelephone;
    default:
      break;
  }
  if (type >= 16 && type <= 35) return IphwClass::SystemTelephone;
  if (type >= 36 && type <= 42) return IphwClass::SipTelephone;
  return IphwClass::Internal;
}

// Turns a record of an older interface into the widest one by copying its bytes over the start of
// a zeroed record. This holds only while each older structure is laid out as a prefix of the newer
// one; the members it does not reach stay zero.
template <class Older>
IphwRecord Widen(const Older& old) {
  // Checks the size alone. A member moved or inserted in the middle of a record would still
  // compile and put values into the wrong fields.
  static_assert(sizeof(Older) <= sizeof(IphwRecord));
  IphwRecord r{};
  std::memcpy(static_cast<void*>(&r), &old, sizeof old);
  return r;
}
// The template's body stands in this source file, so code elsewhere that uses Widen for this
// record type needs the instantiation made here. The other two older types are instantiated by
// their use in GetPidls.
template IphwRecord Widen<vs_iphwinfo3_t>(const vs_iphwinfo3_t&);

namespace {

// The objects of one system: the items in listing order and the records by id. Clearing frees
// the items only; a fill overwrites the records of the objects it lists.
class CIphwPidlContainer : public IdRecordContainer<CIphwPidl, IphwRecord, &IphwRecord::iphwid> {
 public:
  // Raised when the service holds no record for a connection id.
  class e_unknown_nc : public e_unknown_pidl {};

  // Lists the current system's objects into the items vector and stores their records. The
  // interface version picks one of four searches, which differ in the record type and in how the
  // next batch is asked for; the older records pass through Widen, so the container holds a single
  // record type. A COM error is shown to the user and returned as the result.
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // The rows are not folders, so a caller that asks for folders alone gets an empty listing
    // without a session being opened.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    try {
      frvtools::TelvoSession session;
      // Needed whatever the version: the closing call of all four searches goes through this
      // interface, as does the opening call of the three older ones.
      auto t3 = session.as<telvo::ITelvo3>();
      if (!t3) throw com::ComError(com::E_NOINTERFACE);
      const com::ULONG version = frvtools::telvo_version();
      // Shared by the four searches. The service allocates the flag it hands back, so it is freed
      // here, and the call's own result is passed on.
      const auto end = [&](vs_cookie_t* cursor) {
        vs_bool_t* done = nullptr;
        const HRESULT hr = t3->iphwsearch_end(*cursor, &done);
        com::CoTaskMemFree(done);
        return hr;
      };
      // Must outlive the searches below, because the opening call is given its address and the
      // lambda captures it by reference.
      vs_iphwsearchfilter_t all = VS_IPHWSEARCHMASK_ALL;
      const auto begin = [&](vs_cookie_t** out) { return t3->iphwsearch_begin(&all, out); };
      // The tests run from the newest version down. Version 11 would also satisfy the tests for 8
      // and 5, so another order would pick a narrower record and lose its extra fields.
      if (version >= 11) {
        auto t11 = session.as<telvo::ITelvo11>();
        if (!t11) throw com::ComError(com::E_NOINTERFACE);
        vs_iphwsearchfilter2_t filter{1, 0, {}};
        Ferovan::SearchRange<vs_iphwsearchinfo4listinfo_t> search(
            [&](vs_cookie_t** out) { return t11->iphwsearch_begin2(&filter, out); },
            [&](vs_cookie_t* cursor, vs_iphwsearchinfo4listinfo_t** out) {
              // This call takes the cursor and the batch size directly, while the three older
              // searches pack both into an argument structure.
              return t11->iphwsearch_next4(cursor, kBatch, out);
            },
            end);
        // These records already have the container's type and are added without Widen.
        for (auto batch : search)
          for (const vs_iphwinfo4_t& record : batch) add(items, record);
        // The outcome of the search is checked after the loop, so a failure found here comes when
        // the batches already received have been added to the items.
        check_call(search.finish());
      } else if (version >= 8) {
        auto t8 = session.as<telvo::ITelvo8>();
        if (!t8) throw com::ComError(com::E_NOINTERFACE);
        Ferovan::SearchRange<vs_iphwsearchinfo3listinfo_t> search(
            begin,
            [&](vs_cookie_t* cursor, vs_iphwsearchinfo3listinfo_t** out) {
              vs_iphwsearch_next3_arg_t arg{*cursor, kBatch};
              return t8->iphwsearch_next3(&arg, out);
            },
            end);
        for (auto batch : search)
          for (const vs_iphwinfo3_t& record : batch) add(items, Widen(record));
        check_call(search.finish());
      } else if (version >= 5) {
        auto t5 = session.as<telvo::ITelvo5>();
        if (!t5) throw com::ComError(com::E_NOINTERFACE);
        Ferovan::SearchRange<vs_iphwsearchinfo2listinfo_t> search(
            begin,
            [&](vs_cookie_t* cursor, vs_iphwsearchinfo2listinfo_t** out) {
              vs_iphwsearch_next2_arg_t arg{*cursor, kBatch};
              return t5->iphwsearch_next2(&arg, out);
            },
            end);
        for (auto batch : search)
          for (const vs_iphwinfo2_t& record : batch) add(items, Widen(record));
        check_call(search.finish());
      } else {
        Ferovan::SearchRange<vs_iphwsearchinfolistinfo_t> search(
            begin,
            [&](vs_cookie_t* cursor, vs_iphwsearchinfolistinfo_t** out) {
              vs_iphwsearch_next_arg_t arg{*cursor, kBatch};
              return t3->iphwsearch_next(&arg, out);
            },
            end);
        for (auto batch : search)
          for (const vs_iphwinfo_t& record : batch) add(items, Widen(record));
        check_call(search.finish());
      }
      // Reached on success alone; an exception from any of the calls above leaves the session to
      // its destructor.
      session.end();
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(window, e);
      return e.error();
    }
  }

  // The item's record, or an all-zero record (type 0, id 0) for an item the container lacks.
  IphwRecord GetInfoOrZero(LPCITEMIDLIST item) const {
    // Menus and commands use this instead of GetInfo, so that a selected item that has since left
    // the container does not end the whole operation with an exception.
    try {
      return GetInfo(CIphwPidl(item));
    } catch (const e_unknown_pidl&) {
      return IphwRecord{};
    }
  }
};

CIphwPidlContainer& Container() { return Ferovan::GetCurrentSystemContainer<CIphwPidlContainer>(); }

// The network connections of one system, read one id at a time until the folder is refreshed.
LookupCache<vs_ncinfo3_t>& CurrentConnections() { return CurrentLookups<vs_ncinfo3_t>(); }

// The connection record of `id`: id 0 gives an all-zero record without a call; nothing after a
// COM error (shown); throws e_unknown_nc when the server delivers no record.
std::optional<vs_ncinfo3_t> LookUpConnection(const vs_id_t& id) {
  // The cache belongs to the current system and is keyed by the numeric id, so rows that share a
  // connection cost one call to the service between them.
  auto& cache = CurrentConnections();
  const uint32_t key = frvtools::id_value(id);
  if (const vs_ncinfo3_t* kept = cache.find(key)) return *kept;
  // Handled before a session is opened. The zero record is stored too, so the next row without a
  // connection is answered by the find above.
  if (key == 0) return cache.records[0] = vs_ncinfo3_t{};
  try {
    frvtools::TelvoSession session;
    vs_ncinfo3_t record{};
    bool got = false;
    // Takes over an answer of any of the three record types: copies it over the start of the
    // widest record, frees the service's memory and notes that something arrived. A null answer
    // leaves the flag unset, which leads to the exception below.
    const auto take = [&](auto* answer) {
      if (!answer) return;
      std::memcpy(static_cast<void*>(&record), answer, sizeof *answer);  // a prefix; the rest stays zero
      com::CoTaskMemFree(answer);
      got = true;
    };
    // The interface is chosen by asking the session for it, newest first, and not by the version
    // number as in GetPidls. If the session offers none of the three, no record arrives and the
    // lookup ends like one without an answer.
    if (auto t8 = session.as<telvo::ITelvo8>()) {
      vs_ncinfo3_t* answer = nullptr;
      check_call(t8->ncinfo3_get(id, &answer));
      take(answer);
    } else if (auto t5 = session.as<telvo::ITelvo5>()) {
      vs_ncinfo2_t* answer = nullptr;
      check_call(t5->ncinfo2_get(id, &answer));
      take(answer);
    } else if (auto t3 = session.as<telvo::ITelvo3>()) {
      vs_ncinfo_t* answer = nullptr;
      check_call(t3->ncinfo_get(id, &answer));
      take(answer);
    }
    session.end();
    // Tested after the session has been ended, so that a missing record does not skip its regular
    // end.
    if (!got) throw CIphwPidlContainer::e_unknown_nc();
    // Nothing but a delivered record is cached. After an error or a missing record the same id is
    // asked again at the next lookup.
    return cache.records[key] = record;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return std::nullopt;
  }
}

// The column sets: ten from interface version 11 on, nine from 5, eight below.
const Ferovan::FolderColumn kColumns11[] = {
    {IDS_TYPE, 0, 105},         {IDS_CALL_NUMBER, 0, 38}, {IDS_IPHW_NAME, 0, 105}, {IDS_MAC, 0, 110},
    {IDS_INTERNAL_IP, 0, 105},  {IDS_CURRENT_IP, 0, 100}, {IDS_NETMASK, 0, 100},   {IDS_GATEWAY, 0, 100},
    {IDS_CONNECTION, 0, 100},   {IDS_IDENT, 0, 100}};
// The three sets must keep different lengths: CellText and compare recognise the eight-column set
// by its size alone.
const Ferovan::FolderColumn kColumns5[] = {
    {IDS_TYPE, 0, 105},        {IDS_CALL_NUMBER, 0, 38}, {IDS_IPHW_NAME, 0, 105}, {IDS_MAC, 0, 110},
    {IDS_INTERNAL_IP, 0, 105}, {IDS_CURRENT_IP, 0, 100}, {IDS_NETMASK, 0, 100},   {IDS_GATEWAY, 0, 100},
    {IDS_CONNECTION, 0, 100}};
const Ferovan::FolderColumn kColumns3[] = {
    {IDS_TYPE, 0, 105},        {IDS_CALL_NUMBER, 0, 38}, {IDS_IPHW_NAME, 0, 105}, {IDS_MAC, 0, 110},
    {IDS_INTERNAL_IP, 0, 105}, {IDS_NETMASK, 0, 100},    {IDS_GATEWAY, 0, 100},   {IDS_CONNECTION, 0, 100}};
constexpr int kIcons[] = {IDI_IP_HARDWARE, IDI_IP_HARDWARE_OPEN};

// Read anew at each use, so the set follows the interface version. Column numbers have no fixed
// meaning across the sets: 5 is the current address in the two wider ones and the netmask in the
// eight-column one. Code that handles a column therefore goes by its title.
std::span<const Ferovan::FolderColumn> CurrentColumns() {
  const com::ULONG version = frvtools::telvo_version();
  if (version >= 11) return kColumns11;
  if (version >= 5) return kColumns5;
  return kColumns3;
}

std::string TypeText(uint32_t type) {
  char text[201] = {};
  FrvGetStringFromIphwtyp(text, sizeof text, static_cast<vs_iphwtyp_t>(type));
  return text;
}

// These types show a dash in the current address column. Type 3 belongs to the same class in
// ClassOfIphwtyp but does show its address.
bool NoCurrentAddress(uint32_t type) { return type == 14 || type == 15 || type == 43 || type == 44; }

// The call number read as a hexadecimal number (at most 4 characters).
unsigned long CallNumberValue(const vs_tlnrnr_t& rnr) {
  // The field is cut to four characters first, so the value is at most 0xFFFF and cannot overflow.
  // An empty number, or one that starts with no hexadecimal digit, gives 0; reading stops at the
  // first other character.
  const std::string text = field(rnr.tlnrnr, 4);
  return std::strtoul(text.c_str(), nullptr, 16);
}

// The mask and gateway a row shows: a SIP telephone's own, else its connection's.
const vs_ipaddr_t& MaskOf(const IphwRecord& r, const vs_ncinfo3_t& nc) {
  // Returns a reference into one of the two arguments, so both must live as long as the result is
  // used. CellText makes the same choice between the telephone's and the connection's values, and
  // the two have to agree for the sort order to match what is shown.
  return ClassOfIphwtyp(r.voipinfo.hwtyp) == IphwClass::SipTelephone ? r.voipinfo.netmask : nc.netmask;
}
const vs_ipaddr_t& GatewayOf(const IphwRecord& r, const vs_ncinfo3_t& nc) {
  return ClassOfIphwtyp(r.voipinfo.hwtyp) == IphwClass::SipTelephone ? r.voipinfo.defgw : nc.defgw;
}

class CIphwFolder;

// The menu of selected objects: open, delete and properties.
class CIphwContextMenu final : public Ferovan::CItemMenu<CIphwContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {
        {"delete", ID_IPHW_DELETE}, {"open", ID_IPHW_OPEN}, {"properties", ID_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlan::module_resources(); }

  // Chooses the menu by what is selected and then sets the default entry, which a double click
  // runs. A telephone anywhere in the selection decides both.
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    ui::ModuleScope module(module_resources());
    try {
      // Below version 10 the selection is not examined: this menu is used for any item, and since
      // no telephone is noted, the default is the properties entry.
      int id = IDM_IPHW_ITEM;
      std::optional<uint32_t> phone;  // the type of the first telephone selected
      if (frvtools::telvo_version() >= 10) {
        bool other = false;
        // Stops at the first telephone, so its type counts even if more follow. With types 4, 14
        // and 36 selected, 14 sets the flag, 36 ends the loop and the telephone menu is loaded.
        // With 4 and 14 it is the ordinary item menu, and with 4 alone the one for internal
        // devices.
        for (const auto& item : Items()) {
          const uint32_t type = Container().GetInfoOrZero(item.list()).voipinfo.hwtyp;
          const IphwClass c = ClassOfIphwtyp(type);
          if (c == IphwClass::SystemTelephone || c == IphwClass::SipTelephone) {
            phone = type;
            break;
          }
          other = other || c == IphwClass::OtherDeletable;
        }
        id = phone ? IDM_IPHW_PHONE : other ? IDM_IPHW_ITEM : IDM_IPHW_INTERNAL;
      }
      const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, id, first,
                                               Ferovan::kMenuCommandBase);
      // The result is tested with SUCCEEDED and not against S_OK, because a context menu reports
      // the range of command ids it used inside a success code. The same value is returned to the
      // shell unchanged.
      if (com::SUCCEEDED(hr) && phone) {
        // Commands in the resource count from kMenuCommandBase, those in the shell's menu from
        // first. With first at 100, a command 3 above the base is addressed as 103.
        const unsigned open = first + (ID_IPHW_OPEN - Ferovan::kMenuCommandBase);
        // Type 47 is a SIP telephone for every other purpose, but its open entry is greyed out and
        // no default entry is set.
        if (*phone == 47)
          menu.enable(open, false);
        else
          menu.set_default(open);
      } else if (com::SUCCEEDED(hr)) {
        // Other devices open no page of their own: a double click shows their properties.
        menu.set_default(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase));
      }
      return hr;
    } catch (const com::ComError& e) {
      return e.error();
    }
  }
  HRESULT OnCommand(HWND invoking, unsigned command);
};

// The folder background's menu, chosen by the interface version.
class CIphwBackgroundMenu final : public Ferovan::CItemMenu<CIphwBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvlan::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // A double click asks for the default entry alone, and the background has none. S_OK carries a
    // count of zero, which tells the shell that no entries were added.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto call = EnterCall();
    ui::ModuleScope module(module_resources());
    com::ULONG version = 0;
    try {
      version = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return E_FAIL;
    }
    // Version 9 and below share one menu, 10 has its own, and 11 and above share the third.
    const int id = version < 10 ? IDM_IPHW_BACKGROUND9 : version == 10 ? IDM_IPHW_BACKGROUND10 : IDM_IPHW_BACKGROUND11;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, id, first,
                                 Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command);
};

class CIphwFolder final : public IdRowFolder<CIphwFolder, CIphwPidl, CIphwPidlContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu create_background_menu other_object row_cells clear_items icons OnBackgroundCommand kCompareAnyColumn kPlainNames kNoClassId"};
  static constexpr int kObjectIcons[] = {IDI_IP_HARDWARE, IDI_IP_HARDWARE_OPEN};
  static const char* class_name() { return "CIphwFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return CurrentColumns(); }
  static std::span<const int> icons() { return kIcons; }

  // The text of one cell; a row whose connection the lookup cannot give leaves those cells empty.
  std::string column_text(const CIphwPidl& item, int column) {
    // Each call reads the record and looks up the connection for a single cell; row_cells does
    // both once for a whole row. Both go through CellText, so the texts are the same on either
    // way.
    const IphwRecord r = GetContainer().GetInfo(item);
    return CellText(r, LookUpConnection(r.voipinfo.ncid), CurrentColumns(), column);
  }
  // A row's texts from one read of its record and its connection.
  template <class Cell>
  void row_cells(const CIphwPidl& item, int columns, Cell&& cell) {
    const IphwRecord r = GetContainer().GetInfo(item);
    const std::optional<vs_ncinfo3_t> nc = LookUpConnection(r.voipinfo.ncid);
    const auto set = CurrentColumns();
    for (int column = 0; column < columns; ++column) cell(column, CellText(r, nc, set, column));
  }
  template <class Columns>
  static std::string CellText(const IphwRecord& r, const std::optional<vs_ncinfo3_t>& nc, const Columns& set,
                              int column) {
    // A column outside the current set gives an empty text rather than an error, whereas compare
    // rejects it.
    if (column < 0 || static_cast<size_t>(column) >= set.size()) return {};
    // The eight-column set has a single address column, which shows the address in voipinfo. The
    // wider sets show that field as the current address and take the internal one from the
    // record's own address field. compare uses the same test, so sorting follows the displayed
    // value.
    const bool old = set.size() == std::size(kColumns3);
    switch (set[static_cast<size_t>(column)].title) {
      case IDS_TYPE:
        return TypeText(r.voipinfo.hwtyp);
      case IDS_CALL_NUMBER:
        return field(r.rnr.tlnrnr, 4);
      case IDS_IPHW_NAME:
        return frvtools::record_text(r.name.iphwname, sizeof r.name.iphwname);
      case IDS_MAC: {
        // A device without a MAC address has both halves zero; its cell stays empty instead of
        // showing a row of zeros.
        if (std::all_of(std::begin(r.voipinfo.mac.oui), std::end(r.voipinfo.mac.oui), [](char c) { return c == 0; }) &&
            std::all_of(std::begin(r.voipinfo.mac.no), std::end(r.voipinfo.mac.no), [](char c) { return c == 0; }))
          return {};
        char text[32] = {};
        FrvGetStringFromMacAddr(text, r.voipinfo.mac, true);
        return text;
      }
      case IDS_INTERNAL_IP:
        return old ? field(r.voipinfo.ipaddr.ipaddr, 16) : field(r.ipaddr.ipaddr, 16);
      case IDS_CURRENT_IP:
        return NoCurrentAddress(r.voipinfo.hwtyp) ? std::string("-") : field(r.voipinfo.ipaddr.ipaddr, 16);
      case IDS_NETMASK:
        // A SIP telephone's mask comes from its own record, so it is shown even if the connection
        // lookup failed. Other devices need the connection and get an empty cell without it. The
        // gateway below follows the same rule.
        if (ClassOfIphwtyp(r.voipinfo.hwtyp) == IphwClass::SipTelephone) return field(r.voipinfo.netmask.ipaddr, 16);
        return nc ? field(nc->netmask.ipaddr, 16) : std::string();
      case IDS_GATEWAY:
        if (ClassOfIphwtyp(r.voipinfo.hwtyp) == IphwClass::SipTelephone) return field(r.voipinfo.defgw.ipaddr, 16);
        return nc ? field(nc->defgw.ipaddr, 16) : std::string();
      case IDS_CONNECTION:
        return nc ? frvtools::record_text(nc->name.ncname, sizeof nc->name.ncname) : std::string();
      default:
        // The identification column has no case of its own and lands here. A title added to a
        // column set needs a case above, or its cells would show the identification.
        return field(r.ident.ident, 16);
    }
  }
  // Sorting in the current column set. Ties go by name, then by call number, then by id (as a
  // number), so that the order stays strict and reads as a person expects.
  int compare(shell::LPARAM lparam, const CIphwPidl& a, const CIphwPidl& b) {
    const IphwRecord x = GetContainer().GetInfo(a), y = GetContainer().GetInfo(b);
    // The lookups are cached, so sorting asks the service once per connection id and not once per
    // comparison, as long as the answers arrive.
    const std::optional<vs_ncinfo3_t> nx = LookUpConnection(x.voipinfo.ncid), ny = LookUpConnection(y.voipinfo.ncid);
    // Unlike a cell, which can stay empty, a comparison needs both connections for its columns and
    // ties, so a failed lookup ends it with an exception.
    if (!nx || !ny) throw CPidlContainer::e_unknown_pidl();
    const auto set = CurrentColumns();
    // The shell passes the column in the low 16 bits and may set flags above them: 0x80000002
    // means column 2.
    const size_t column = static_cast<size_t>(lparam & 0xFFFF);
    if (column >= set.size()) throw com::ComError(E_INVALIDARG);
    const bool old = set.size() == std::size(kColumns3);
    int order = 0;
    switch (set[column].title) {
      case IDS_TYPE:
        // Sorts by the displayed text, so the order is alphabetical and not that of the type
        // numbers.
        order = sign(TypeText(x.voipinfo.hwtyp).compare(TypeText(y.voipinfo.hwtyp)));
        break;
      case IDS_CALL_NUMBER: {
        const unsigned long p = CallNumberValue(x.rnr), q = CallNumberValue(y.rnr);
        // Compared as numbers first: "9" gives 9 and "12" gives 0x12, which is 18, so 9 comes
        // first although as text it would follow. Different texts of equal value, such as "7" and
        // "07", are told apart by the text comparison.
        order = p < q ? -1 : p > q ? 1 : sign(std::strncmp(x.rnr.tlnrnr, y.rnr.tlnrnr, 4));
        break;
      }
      case IDS_IPHW_NAME:
        order = sign(std::strncmp(x.name.iphwname, y.name.iphwname, 32));
        break;
      case IDS_CONNECTION:
        order = sign(std::strncmp(nx->name.ncname, ny->name.ncname, 32));
        break;
      case IDS_MAC:
        // Compares the raw bytes of the whole address structure, which gives the order of the
        // addresses byte by byte from the start.
        order = sign(std::memcmp(&x.voipinfo.mac, &y.voipinfo.mac, sizeof x.voipinfo.mac));
        break;
      case IDS_INTERNAL_IP:
        order = old ? CompareAddressFields(x.voipinfo.ipaddr, y.voipinfo.ipaddr) : CompareAddressFields(x.ipaddr, y.ipaddr);
        break;
      case IDS_CURRENT_IP:
        order = CompareAddressFields(x.voipinfo.ipaddr, y.voipinfo.ipaddr);
        break;
      case IDS_NETMASK:
        order = CompareAddressFields(MaskOf(x, *nx), MaskOf(y, *ny));
        break;
      case IDS_GATEWAY:
        order = CompareAddressFields(GatewayOf(x, *nx), GatewayOf(y, *ny));
        break;
      default:
        order = sign(std::strncmp(x.ident.ident, y.ident.ident, 16));
    }
    // From here on the chosen column is equal. The tie-breakers run for any column, also when the
    // column itself was the name or the call number; they then simply find equality again and pass
    // on.
    if (order) return order;
    if ((order = sign(std::strncmp(x.name.iphwname, y.name.iphwname, 32)))) return order;
    const unsigned long p = CallNumberValue(x.rnr), q = CallNumberValue(y.rnr);
    if (p != q) return p < q ? -1 : 1;
    if ((order = sign(std::strncmp(x.rnr.tlnrnr, y.rnr.tlnrnr, 4)))) return order;
    const uint32_t i = platform::get_u32(x.iphwid.id, 0), j = platform::get_u32(y.iphwid.id, 0);
    // The ids are unsigned and compared rather than subtracted, as a difference could wrap and
    // turn the order round. Zero is returned just for rows with the same id.
    return i < j ? -1 : i > j ? 1 : 0;
  }

  // The menu has to know its folder before it is handed out, because OnCommand finds the folder
  // through it. The local pointer drops its own reference at the end, so the caller holds the one
  // from QueryInterface.
  HRESULT create_background_menu(com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CIphwBackgroundMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    static_cast<CIphwBackgroundMenu*>(menu.get())->SetFolder(AsShellFolder(), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CIphwContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }
  // "IP hardware object <id>" whatever the flags.
  std::string name_of(LPCITEMIDLIST pidl) {
    const IphwRecord r = GetContainer().GetInfo(CIphwPidl(pidl));
    char text[256];
    Ferovan::FormatResourceString(text, sizeof text, IDS_IPHW_OBJECT, static_cast<unsigned>(frvtools::id_value(r.iphwid)));
    return text;
  }

  // Both stores have to go together: the next listing overwrites the object records, but
  // connection records that stayed cached would keep showing old names, masks and gateways.
  HRESULT clear_items() {
    GetContainer().Clear();
    CurrentConnections().forget();
    return S_OK;
  }

  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) {
    auto scope = Enter();
    switch (command) {
      case ID_IPHW_NEW:
      case ID_IPHW_NEW_OTHER:
        // The numbers passed here are the dialog's modes for creating objects, used with an empty
        // id list. Mode 2 is also used by Properties, there with the id of one existing telephone.
        return NewHardware(invoking, 3);
      case ID_IPHW_NEW_IP_PHONE:
        return NewHardware(invoking, 2);
      // The wizard's result is returned as it is. Unlike NewHardware and NewSipPhone, this branch
      // adds nothing to the container and sends no change notice itself.
      case ID_IPHW_IMPORT: {
        ComPtr<Ferovan::IFrvIpHwImpWiz> wizard;
        HRESULT hr = Ferovan::CreateDialogObject<Ferovan::IFrvIpHwImpWiz>(Ferovan::CLSID_FrvIpHwImpWiz, &wizard);
        if (com::FAILED(hr)) return hr;
        return wizard->DoModal(invoking, vs_id_t{});
      }
      case ID_IPHW_NEW_SIP:
      case ID_IPHW_NEW_SIP_TEMPLATE:
        return NewSipPhone(invoking, command == ID_IPHW_NEW_SIP_TEMPLATE);
      default:
        return E_INVALIDARG;
    }
  }

  // Runs the IP-device dialog over `ids` in `mode`; with S_OK `out` holds the records it wrote.
  static HRESULT RunDialog(HWND invoking, const std::vector<vs_id_t>& ids, int32_t mode, std::vector<IphwRecord>& out) {
    ComPtr<Ferovan::IFrvIphwDialog2> dialog;
    HRESULT hr = Ferovan::CreateDialogObject<Ferovan::IFrvIphwDialog2>(Ferovan::CLSID_IphwDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    if (com::FAILED(hr = dialog->SetIphws(ids.empty() ? nullptr : ids.data(), static_cast<int32_t>(ids.size()), mode)))
      return hr;
    hr = dialog->DoModal(invoking);
    // Tested against S_OK and not with FAILED, because a success code such as S_FALSE also means
    // there are no records to fetch. The callers test in the same way.
    if (hr != S_OK) return hr;
    vs_iphwinfo4_t* records = nullptr;
    uint32_t count = 0;
    if (com::FAILED(hr = dialog->GetIphws4(&records, &count))) return hr;
    // With a null pointer both ends of the range are null, so the result is empty whatever the
    // count says. The records are copied before the dialog's array is freed in the next step.
    out.assign(records, records ? records + count : records);
    com::CoTaskMemFree(records);
    return S_OK;
  }

  HRESULT NewHardware(HWND invoking, int32_t mode) {
    std::vector<IphwRecord> records;
    const HRESULT hr = RunDialog(invoking, {}, mode, records);
    if (hr != S_OK) return hr;
    // The records are stored one by one, and a change notice goes out when AddInfo returns an item
    // for it; without an item there is nothing the shell could be told about.
    for (const IphwRecord& r : records)
      if (LPCITEMIDLIST item = GetContainer().AddInfo(r))
        OnChange(static_cast<int32_t>(shell::SHCNE_CREATE), item, nullptr);
    return S_OK;
  }

  // A new SIP telephone through the wizard; the record it created is listed as a new item.
  HRESULT NewSipPhone(HWND invoking, bool from_template) {
    // An empty result means that no telephone was created. S_FALSE says so without counting as a
    // failure.
    const std::optional<IphwRecord> made = RunSipPhoneWizard(invoking, from_template);
    if (!made) return S_FALSE;
    if (LPCITEMIDLIST item = GetContainer().AddInfo(*made))
      OnChange(static_cast<int32_t>(shell::SHCNE_CREATE), item, nullptr);
    return S_OK;
  }

  // Properties of one SIP telephone through its sheet; of anything else through the IP-device
  // dialog (mode 2 for one IP system telephone, else 1). The records written replace the folder's.
  HRESULT Properties(HWND invoking, const std::vector<Ferovan::CPidl>& items) {
    // A single SIP telephone takes its own sheet and returns early. Anything else, including
    // several SIP telephones selected together, goes through the IP-device dialog by id.
    auto scope = Enter();
    if (items.size() == 1) {
      const IphwRecord r = GetContainer().GetInfoOrZero(items.front().list());
      if (ClassOfIphwtyp(r.voipinfo.hwtyp) == IphwClass::SipTelephone) {
        // One SIP telephone: its own sheet. Only what the server returned is kept.
        if (auto stored = RunSipPhoneSheet(invoking, r)) {
          GetContainer().SetInfo(*stored);
          OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), items.front().list(), nullptr);
        }
        return S_OK;
      }
    }
    std::vector<vs_id_t> ids;
    for (const auto& item : items) ids.push_back(GetContainer().GetInfoOrZero(item.list()).iphwid);
    // Mode 2 requires exactly one item. Two system telephones together are edited in mode 1.
    const bool one_phone = items.size() == 1 &&
        ClassOfIphwtyp(GetContainer().GetInfoOrZero(items.front().list()).voipinfo.hwtyp) == IphwClass::SystemTelephone;
    std::vector<IphwRecord> records;
    const HRESULT hr = RunDialog(invoking, ids, one_phone ? 2 : 1, records);
    if (hr != S_OK) return hr;
    for (const IphwRecord& r : records) GetContainer().SetInfo(r);
    if (!items.empty()) OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), items.front().list(), nullptr);
    return S_OK;
  }

  // Deletes the external objects of the selection after the user confirmed; the system's own
  // interfaces are refused. A failure stops at that object; those before it stay deleted.
  HRESULT Delete(HWND invoking, const std::vector<Ferovan::CPidl>& items) {
    // Runs in two passes over the selection: the first counts internal devices to choose the
    // question, the second deletes after the user agreed. Both use the same class test, so what
    // the question leaves out is also what the deletion skips.
    auto scope = Enter();
    if (items.empty()) return S_OK;
    size_t internal = 0;
    // An item the container lacks has type 0 and is counted as internal. For types 4, 14 and 36
    // the count is 1, the question says that some devices are internal, and after Yes the other
    // two are deleted.
    for (const auto& item : items)
      if (ClassOfIphwtyp(GetContainer().GetInfoOrZero(item.list()).voipinfo.hwtyp) == IphwClass::Internal) ++internal;
    const std::string caption = ui::load_string(items.size() == 1 || internal ? IDS_IPHW_DELETE_CAPTION
                                                                              : IDS_IPHW_DELETE_MANY_CAPTION);
    char text[600];
    // Nothing can be deleted, so the user is told and no question is asked. An empty selection,
    // which would also satisfy this test, has already returned above.
    if (internal == items.size()) {
      ui::message_box(invoking, ui::load_string(IDS_IPHW_ONLY_INTERNAL), caption, ui::MB_OK | ui::MB_ICONINFORMATION);
      return S_OK;
    }
    if (internal) {
      Ferovan::CopyTextTo(ui::load_string(IDS_IPHW_SOME_INTERNAL), text, sizeof text);
    } else if (items.size() == 1) {
      const IphwRecord r = GetContainer().GetInfoOrZero(items.front().list());
      Ferovan::FormatResourceString(text, sizeof text, IDS_IPHW_DELETE_ONE,
                                    frvtools::record_text(r.name.iphwname, sizeof r.name.iphwname));
    } else {
      Ferovan::FormatResourceString(text, sizeof text, IDS_IPHW_DELETE_MANY, static_cast<unsigned>(items.size()));
    }
    // Any answer other than Yes ends the command with S_OK before a session is opened.
    if (ui::message_box(invoking, text, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return S_OK;
    try {
      frvtools::TelvoSession session;
      auto t3 = session.as<telvo::ITelvo3>();
      if (!t3) return S_OK;
      for (const auto& item : items) {
        const IphwRecord r = GetContainer().GetInfoOrZero(item.list());
        if (ClassOfIphwtyp(r.voipinfo.hwtyp) == IphwClass::Internal) continue;
        // The service deletes first. If it refuses, check_call throws before the item is removed,
        // so the object stays listed and the folder keeps matching the server.
        check_call(t3->iphw_delete(r.iphwid));
        GetContainer().Remove(item.list());
        OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), item.list(), nullptr);
      }
      session.end();
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

  // Opens the web page of each selected SIP telephone, then the subscriber sheet of the owners
  // of the selected IP system telephones, and reads the records of both back.
  HRESULT Open(HWND invoking, const std::vector<Ferovan::CPidl>& items) {
    // Sorts the selection into three lists: owners for the subscriber sheet, SIP telephones for
    // web pages, and hardware ids of both to read again. Devices of other classes are passed over.
    // The web pages come first because the sheet is modal and holds up this method until it
    // closes.
    auto scope = Enter();
    std::vector<vs_id_t> subscribers, phones, refresh;
    for (const auto& item : items) {
      const IphwRecord r = GetContainer().GetInfoOrZero(item.list());
      const IphwClass c = ClassOfIphwtyp(r.voipinfo.hwtyp);
      if (c == IphwClass::SystemTelephone) {
        // The sheet takes the id of the subscriber the telephone refers to, while the refresh list
        // takes the id of the hardware itself; mixing them up would read the wrong records.
        subscribers.push_back(r.voipinfo.refid);
        refresh.push_back(r.iphwid);
      } else if (c == IphwClass::SipTelephone) {
        phones.push_back(r.iphwid);
        refresh.push_back(r.iphwid);
      }
    }
    try {
      // A page that fails ends the command before the sheet opens. S_FALSE, returned for a
      // telephone without a user or when no browser opened, is not a failure, and the loop goes on
      // to the next telephone.
      for (const vs_id_t& id : phones)
        if (const HRESULT hr = OpenWebPage(invoking, id); com::FAILED(hr)) return hr;
      if (subscribers.empty()) return S_OK;
      ComPtr<Ferovan::IFrvTlnDialog> dialog;
      HRESULT hr = Ferovan::CreateDialogObject<Ferovan::IFrvTlnDialog>(Ferovan::CLSID_TlnDialog, &dialog);
      if (com::FAILED(hr)) return hr;
      hr = dialog->ShowModal(invoking, static_cast<uint32_t>(subscribers.size()), subscribers.data(), 0);
      if (com::FAILED(hr)) return hr;
      // Opened after the sheet has closed, so no session of this method stays open while the user
      // is working in it.
      frvtools::TelvoSession session;
      auto t8 = session.as<telvo::ITelvo8>();
      auto t11 = session.as<telvo::ITelvo11>();
      // Reads with the newest interface the session offers, preferring 11 over 8. With neither of
      // them the records stay as they were.
      for (const vs_id_t& id : refresh) {
        if (t11) {
          vs_iphwinfo4_t* answer = nullptr;
          check_call(t11->iphwinfo4_get(id, &answer));
          // A missing answer leaves the stored record in place. SetInfo comes before the free,
          // since it reads from the service's memory.
          if (answer) GetContainer().SetInfo(*answer);
          com::CoTaskMemFree(answer);
        } else if (t8) {
          vs_iphwinfo3_t* answer = nullptr;
          check_call(t8->iphwinfo3_get(id, &answer));
          if (answer) GetContainer().SetInfo(Widen(*answer));
          com::CoTaskMemFree(answer);
        }
      }
      session.end();
      if (!items.empty()) OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), items.front().list(), nullptr);
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

  // The web configurator's page of one SIP telephone: the page of the user of its first line's
  // SIP user. An offline system's local web configurator is started first and its own login
  // decides: the address carries no session text. A telephone without a user on its first line
  // has no page, which a box says.
  HRESULT OpenWebPage(HWND invoking, const vs_id_t& id) {
    // Collects host, port, user number and telephone id and puts them into one page address.
    // Online, host and user id come from the connection of the current system; offline, the page
    // is served by this machine. A COM error is not caught here but passes to Open, which reports
    // it.
    const IphwRecord phone = GetContainer().GetInfoById(id);
    if (frvtools::id_value(phone.lines[0].sipuserid) == 0) {
      char text[1024];
      Ferovan::FormatResourceString(text, sizeof text, IDS_IPHW_OPEN_NO_USER,
                                    frvtools::record_text(phone.name.iphwname, sizeof phone.name.iphwname));
      ui::message_box(invoking, text, ui::load_string(IDS_IPHW_OPEN_CAPTION), ui::MB_OK | ui::MB_ICONINFORMATION);
      return S_FALSE;
    }
    const bool offline = FrvIsOffline();
    // The host is the one used offline, while port 80 is the fallback online when the system names
    // no other.
    std::string host = "127.0.0.1", uid;
    uint32_t port = 80;
    if (offline) {
      int local = 0;
      // Creating the local server yields its port, which the address needs. It is started just
      // before the page is opened, so a lookup that fails in between does not leave it started by
      // this method.
      check_call(FrvCreateWebServer(local));
      port = static_cast<uint32_t>(local);
    } else {
      ComPtr<systems::ISystem> system;
      if (com::FAILED(FrvGetCurrentSystem(system.put())) || !system) return E_FAIL;
      ComPtr<com::IUnknown> object;
      check_call(system->GetConnectionObject(1, 0, object.put()));
      ComPtr<signon::IConnection3> connection;
      if (!object || com::FAILED(object->QueryInterface(signon::IConnection3::iid, connection.put_void()))) return E_FAIL;
      signon::ConnectionDetails2 details{};
      check_call(connection->GetConnectionInfo2(&details));
      const uint32_t a = details.details.dwIpAddress, u = details.dwUserID;
      char text[32];
      // The address is a number with the first part in its top byte: 0x7F000001 gives 127.0.0.1.
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
      host = text;
      // Each byte is padded to two digits, so the text has eight hexadecimal digits after the
      // prefix: the value 0x1A2B becomes 0x00001a2b.
      std::snprintf(text, sizeof text, "0x%02x%02x%02x%02x", u >> 24, (u >> 16) & 0xFF, (u >> 8) & 0xFF, u & 0xFF);
      uid = text;
      systems::SYSTEMINFO info{};
      ComPtr<systems::ISystem2> system2;
      // The port is asked for when the system information can be read and carries this attribute;
      // otherwise 80 stays. An answer of 0 keeps 80 as well, but a failing port call raises an
      // error.
      if (com::SUCCEEDED(system->GetSystemInfo(&info)) && (info.attributes & systems::SYSTEM_ATTRIBUTE_QRV) &&
          com::SUCCEEDED(system->QueryInterface(systems::ISystem2::iid, system2.put_void()))) {
        uint32_t http = 0;
        check_call(system2->GetPort(systems::HttpPort, &http));
        if (http) port = http;
      }
    }
    uint32_t user = 0;
    {
      // The telephone knows the SIP user of its line, but the page wants the user's number. The
      // first call turns the SIP user's id into a call number, the second finds the user by it.
      // The enclosing block closes the session before the browser is involved.
      frvtools::TelvoSession session;
      auto t11 = session.as<telvo::ITelvo11>();
      if (!t11) throw com::ComError(com::E_NOINTERFACE);
      vs_sipuserinfo_t* sip = nullptr;
      check_call(t11->sipuserinfo_get(phone.lines[0].sipuserid, &sip));
      vs_userinfo_find_arg_t arg{};
      arg.kind = 3;
      // The number is copied into the argument because the SIP user's record is freed before the
      // search that uses it.
      if (sip) arg.rnr = sip->rnr;
      com::CoTaskMemFree(sip);
      vs_userfindinfo_t* found = nullptr;
      check_call(t11->userinfo_find(&arg, &found));
      if (found) user = found->usernr;
      com::CoTaskMemFree(found);
      session.end();
    }
    // The numbers go as the web configurator reads them, on either road (the service hands both
    // over in this machine's order).
    const uint32_t phone_id = frvtools::id_value(id);
    char address[300];
    // The two forms differ in their last parameter: online the address ends with the user id of
    // the existing connection, offline there is none to add.
    if (offline)
      std::snprintf(address, sizeof address, "http://%s:%u/um/users/deepeg.html?userid=%u&sipphid=%u", host.c_str(),
                    port, user, phone_id);
    else
      std::snprintf(address, sizeof address, "http://%s:%u/um/users/deepeg.html?userid=%u&sipphid=%u&uid=%s",
                    host.c_str(), port, user, phone_id, uid.c_str());
    if (offline) check_call(FrvStartWebServer());
    // If the page cannot be opened, the box shows the address so that the user can enter it by
    // hand.
    if (!ui::host().open_document(address)) {
      char text[1024];
      Ferovan::FormatResourceString(text, sizeof text, IDS_IPHW_OPEN_NO_BROWSER, address);
      ui::message_box(invoking, text, ui::load_string(IDS_IPHW_OPEN_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
      return S_FALSE;
    }
    return S_OK;
  }
};

// The casts are not checked at run time. They hold because both menus get their folder pointer
// from a CIphwFolder's own AsShellFolder; a pointer to another kind of folder must not be passed.
// Null gives null, which the callers turn into E_FAIL.
CIphwFolder* OwnerOf(shell::IShellFolder* folder) {
  return folder ? static_cast<CIphwFolder*>(static_cast<Ferovan::IFrvShellFolder*>(folder)) : nullptr;
}

// Defined after CIphwFolder because it calls that class's methods, which need the complete type.
// The command is compared with the resource ids directly, without the shell's offset used in
// QueryContextMenu.
HRESULT CIphwContextMenu::OnCommand(HWND invoking, unsigned command) {
  CIphwFolder* folder = OwnerOf(Folder());
  if (!folder) return E_FAIL;
  if (command == ID_IPHW_DELETE) return folder->Delete(invoking, Items());
  if (command == ID_IPHW_OPEN) return folder->Open(invoking, Items());
  if (command == ID_PROPERTIES) return folder->Properties(invoking, Items());
  return E_INVALIDARG;
}

// Commands are not told apart here; the folder's own switch does that and answers an unknown one
// with E_INVALIDARG.
HRESULT CIphwBackgroundMenu::OnCommand(HWND invoking, unsigned command) {
  CIphwFolder* folder = OwnerOf(Folder());
  return folder ? folder->OnBackgroundCommand(invoking, command) : E_FAIL;
}

}  // namespace

HRESULT CreateIphwFolder(com::REFIID riid, void** ppv) {
  // Cleared first, so that the caller finds null and not an old pointer if creation fails.
  if (ppv) *ppv = nullptr;
  return CIphwFolder::create_instance(nullptr, riid, ppv);
}

namespace testing {
// Empties both stores of the current system. clear_items is not enough for this, as clearing the
// container frees the items but keeps the records.
void reset_iphw_state() {
  Container().Reset();
  CurrentConnections() = LookupCache<vs_ncinfo3_t>{};
}
}  // namespace testing

}  // namespace frvlan
