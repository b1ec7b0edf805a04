/*
 * Reads the terminals of parallel connections from the server's numbering plan and shows them as
 * rows of a shell folder. A listing runs the search, filters and de-duplicates the entries, and
 * leaves one record per row in the cache; the row itself carries nothing but a tag and the
 * terminal's identifier. Columns, icons, sorting and commands look the record up again by that
 * identifier, so they depend on the last listing. A row whose record is gone makes the lookup
 * throw e_unknown_pidl; the menu and the commands catch this and go on with the rows still known.
 */
#include "parallelsets.h"

#include <telvoidl/telvo_interfaces.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "frvnfclient/nfclient.h"
#include "frvparallelsets_classes.h"
#include "frvparallelsets_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "frvtools/tokens.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvparallelsets {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvparallelsets_resources(); }

namespace {

constexpr char kTag[] = "Pareg";
// The length leaves out the terminating zero of kTag, which is not written into an item.
constexpr size_t kTagLength = 5;

platform::TraceChannel Channel() {
  // A static local, so the channel is registered once, on first use.
  static const platform::TraceChannel channel = platform::trace_register("frvparallelsets");
  return channel;
}

template <class Get, class Value>
std::string EnumText(Get get, Value value) {
  char text[201] = {};
  return get(text, sizeof text, value);
}

// The second numbers sorted by their hexadecimal value, as the column shows and compares them.
std::vector<std::string> SortedSeconds(const ParegItemInfo& r) {
  // second_count is the server's full count and may exceed the three numbers kept, hence the
  // limit. Numbers are read as hexadecimal: "12", "9" and "105" count as 18, 9 and 261 and come
  // out as "9", "12", "105".
  std::vector<std::string> out;
  for (uint32_t i = 0; i < std::min<uint32_t>(r.second_count, 3); ++i) out.push_back(frvtools::record_text(r.second[i].tlnrnr));
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return std::strtol(a.c_str(), nullptr, 16) < std::strtol(b.c_str(), nullptr, 16);
  });
  return out;
}

}  // namespace

bool Accepted(const vs_rnpinfo_t& e) {
  // A group 1 entry is listed only with a parallel index; entries of groups 2 to 4 are listed even
  // when their index is 0, and other groups are left out.
  if (e.ziffbewertgrp == VS_RNR_ZIFF_BEW_GRP_INTERN1) return e.parid != 0;
  return e.ziffbewertgrp == VS_RNR_ZIFF_BEW_GRP_INTERN2 || e.ziffbewertgrp == VS_RNR_ZIFF_BEW_GRP_INTERN3 ||
         e.ziffbewertgrp == VS_RNR_ZIFF_BEW_GRP_INTERN4;
}

// Copies what the folder needs out of a search entry. The result holds no pointer into the entry,
// so GetPidls can free the entry's second-number list right afterwards.
ParegItemInfo InfoOf(const vs_rnpinfo_t& e) {
  ParegItemInfo r;
  // The identifier is taken over as four raw bytes. OpenSubscribers copies them back the same way,
  // so the server gets its own byte order again.
  std::memcpy(&r.identifier, e.identifier.id, 4);
  std::memcpy(r.rnr, e.rnr.kw, sizeof r.rnr);
  r.parid = e.parid;
  // A name may fill all 16 bytes and then has no terminating zero, so it is read through
  // record_text and not as a C string.
  std::memcpy(r.name, e.name.tlnname, sizeof r.name);
  r.type = e.type;
  r.second_count = e.zweitrnrlist.vs_tlnrnrlist_t_len;
  // At most three numbers are copied, while second_count keeps the full count. If the list pointer
  // is null, the second numbers stay zero.
  for (uint32_t i = 0; i < std::min<uint32_t>(r.second_count, 3) && e.zweitrnrlist.vs_tlnrnrlist_t_val; ++i)
    r.second[i] = e.zweitrnrlist.vs_tlnrnrlist_t_val[i];
  r.hardware = e.infostruct.ktel;
  r.r = e.rea.r;
  r.e = e.rea.e;
  r.a = e.rea.a;
  r.cri = e.cri;
  r.state = e.state;
  return r;
}

// Builds a row's item: the 5 bytes of the tag, one byte with the value 1 and the 4 identifier
// bytes, 10 in all. The caller owns the result and frees it; null means the item could not be
// created.
LPITEMIDLIST MakeParegItem(uint32_t identifier) {
  uint8_t payload[kTagLength + 1 + 4];
  std::memcpy(payload, kTag, kTagLength);
  payload[kTagLength] = 1;
  std::memcpy(payload + kTagLength + 1, &identifier, 4);
  Ferovan::CPidl p;
  if (!p.Create(payload, sizeof payload)) return nullptr;
  return p.Detach();
}

namespace {

bool IsParegItem(LPCITEMIDLIST item) {
  // The 2 bytes of the size field come before the payload, so an item of this folder measures 2 +
  // 5 + 1 + 4 = 12. The size is tested first, so that the tag comparison stays inside the item.
  return item && shell::item_cb(item) == 2 + kTagLength + 1 + 4 &&
         std::memcmp(reinterpret_cast<const uint8_t*>(item) + 2, kTag, kTagLength) == 0;
}

}  // namespace

uint32_t IdentifierOf(LPCITEMIDLIST item) {
  if (!IsParegItem(item)) throw Ferovan::CPidlContainer::e_unknown_pidl();
  const auto* bytes = reinterpret_cast<const uint8_t*>(item);
  uint32_t id;
  // The identifier starts at byte 8 of the item; memcpy reads it whatever the item's alignment.
  std::memcpy(&id, bytes + 2 + kTagLength + 1, 4);
  return id;
}

HRESULT ParegCache::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Rows are not folders, so a folders-only listing ends here. It must do so before records_ is
  // cleared, or the rows already on display would lose their records.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  records_.clear();
  try {
    ui::WaitCursor wait;
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    unsigned mask = kSearchMask;
    Ferovan::SearchRange<vs_rnpsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t->rnpsearch_begin(&mask, out); },
        [&](vs_cookie_t* cursor, vs_rnpsearchinfolistinfo_t** out) {
          vs_rnpsearch_next_arg_t arg{*cursor, kBatch};
          return t->rnpsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          // Starts as null, so freeing it is harmless if the call fails without an answer.
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->rnpsearch_end(cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    std::vector<std::pair<std::string, uint32_t>> seen;  // call number and parallel index taken
    for (auto batch : search)
      for (const vs_rnpinfo_t& entry : batch) {
        // Each record's second-number list is a block of its own.
        const ParegItemInfo info = InfoOf(entry);
        // Freed before the filters below, so that the lists of skipped entries are released too,
        // and after InfoOf, which has copied the numbers.
        com::CoTaskMemFree(entry.zweitrnrlist.vs_tlnrnrlist_t_val);
        if (!Accepted(entry)) continue;
        // The first entry with a given number and index wins. Of "100"/1, "100"/1 and "100"/2, the
        // second is dropped and the third is kept.
        const std::pair<std::string, uint32_t> key{frvtools::record_text(info.rnr), info.parid};
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        LPITEMIDLIST item = MakeParegItem(info.identifier);
        if (!item) continue;
        items.push_back(item);
        // Stored only once the item exists, so each record added here belongs to a row handed out.
        records_[info.identifier] = info;
      }
    // The end of the loop does not tell a finished search from a failed one, so the search's
    // result is checked before the session is ended.
    frvtools::check_call(search.finish());
    session.end();
  } catch (const com::ComError& e) {
    return frvtools::report_failure(Channel(), window, e);
  }
  return S_OK;
}

// Returns a copy made under the lock, which the caller can go on using when a later listing
// replaces the records. An item of another folder throws the same exception as a stale one, from
// IdentifierOf.
ParegItemInfo ParegCache::Find(LPCITEMIDLIST item) const {
  std::lock_guard hold(lock_);
  auto it = records_.find(IdentifierOf(item));
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

size_t ParegCache::CountSameNumber(const ParegItemInfo& info) const {
  std::lock_guard hold(lock_);
  size_t n = 0;
  // Compares all 7 bytes of the number field. A listed terminal counts itself, so the result for
  // it is at least 1.
  for (const auto& [id, r] : records_) n += std::memcmp(r.rnr, info.rnr, sizeof r.rnr) == 0;
  return n;
}

namespace {

class ParegItem : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
};

struct Traits {
  static const ui::ModuleResources& module_resources() { return frvparallelsets::module_resources(); }
  static platform::TraceChannel trace_channel() { return Channel(); }
  class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF;
  static constexpr unsigned kOpenCommand = 0xFFFFFFFE;
  static constexpr const char* kViewGroup = "Parallel";
  static constexpr bool kAttributesWithoutItems = false;
};

class CParegFolder final : public Ferovan::RowFolder<CParegFolder, ParegItem, ParegCache, Traits,
                                                     Ferovan::IFrvNotificationHandler> {
  using Base = Ferovan::RowFolder<CParegFolder, ParegItem, ParegCache, Traits, Ferovan::IFrvNotificationHandler>;

 public:
  // The names listed here are members defined in this class; keep the two in step when one is
  // renamed or removed.
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu icons_of registration icons OnBackgroundCommand kNotificationProfiles"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureParalleleEndgeraete;
  static const char* class_name() { return "CParegFolder"; }
  // A column number is a position in this table. Text and compare choose by the title, not by the
  // position, so moving a column needs no change in them.
  static std::span<const Ferovan::FolderColumn> columns() {
    static constexpr Ferovan::FolderColumn table[] = {{IDS_TERMINAL, 0, 120}, {IDS_NO, 0, 40},    {IDS_SECOND, 0, 100},
                                                      {IDS_NAME, 0, 120},     {IDS_TYPE, 0, 165}, {IDS_PORT, 0, 70},
                                                      {IDS_STATE, 0, 100}};
    return table;
  }
  static std::span<const int> icons() {
    static constexpr int table[] = {1, 2, 206, 208, 209, 207, 206, 205, 210};
    return table;
  }
  static std::pair<int, int> icons_of(int) { return {1, 2}; }
  static std::span<const Ferovan::MenuVerb> item_verbs() {
    static constexpr Ferovan::MenuVerb verbs[] = {{"properties", kOpen}, {"add", kAdd}, {"remove", kRemove}};
    return verbs;
  }

  ParegItemInfo record_of(LPCITEMIDLIST item) { return GetContainer().Find(item); }

  static std::string Text(const ParegItemInfo& r, int title) {
    char text[256] = {};
    switch (title) {
      case IDS_TERMINAL: Ferovan::FormatResourceString(text, sizeof text, IDS_ITEM, frvtools::record_text(r.rnr)); return text;
      // Index 0 means there is none, and the cell stays empty.
      case IDS_NO: return r.parid ? std::to_string(r.parid) : std::string();
      case IDS_SECOND: {
        char numbers[5 * 3 + 3 + 1] = {};
        FrvMakeStringFromTlnrnrArray(r.second, 3, r.second_count, numbers);
        return numbers;
      }
      case IDS_NAME: return frvtools::record_text(r.name);
      // The hardware type is shown when the terminal has one, otherwise the type of the
      // numbering-plan entry.
      case IDS_TYPE: return r.hardware != 0 ? EnumText(FrvGetStringFromEgtyphw, r.hardware) : EnumText(FrvGetStringFromRnptype, r.type);
      case IDS_PORT: Ferovan::FormatResourceString(text, sizeof text, IDS_PORT_TEXT, r.r, r.e, r.a, r.cri); return text;
      case IDS_STATE: return EnumText(FrvGetStringFromRnpstate, r.state);
      default: return {};
    }
  }
  std::string column_text(const ParegItem& item, int column) {
    const auto table = columns();
    if (column < 0 || static_cast<size_t>(column) >= table.size()) return {};
    return Text(record_of(item.list()), table[static_cast<size_t>(column)].title);
  }
  // Goes by the entry's type alone, even where the type column shows the hardware; types not
  // listed get image 2.
  int image_index(const ParegItem& item) {
    switch (static_cast<int>(record_of(item.list()).type)) {
      case 1: case 2: case 3: case 13: case 23: return 3;
      case 6: case 11: case 12: case 31: case 32: return 5;
      case 7: return 4;
      case 36: return 8;
      default: return 2;
    }
  }
  std::string name_of(LPCITEMIDLIST item) { return Text(record_of(item), IDS_TERMINAL); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_HASSUBFOLDER | shell::SFGAO_HASPROPSHEET);
  }
  // Chooses the menu and, for the item menu, works out which commands adjust_menu will grey. Below
  // version 2, which is also assumed when the version cannot be read, the background has no menu
  // and items offer only Open.
  Ferovan::RowMenuChoice menu_of(const std::vector<Ferovan::CPidl>& items, bool background) {
    const com::ULONG version = frvtools::telvo_version_or(1);
    if (background) {
      if (version < 2) return std::nullopt;
      return std::pair{IDM_NEW, 0u};
    }
    if (version < 2) return std::pair{IDM_OPEN_ONLY, kOpen};
    // Stale items count as not matching: nothing is offered for them but Open.
    const auto known = Known(items);
    // Used when the system parameter cannot be read.
    unsigned maximum = 5;
    unsigned value = 0;
    if (com::SUCCEEDED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_PAREG, &value))) maximum = value;
    // Add needs exactly one known terminal whose number still has room. With a maximum of 2 and
    // two terminals on "100", 2 >= 2 greys it; a single one on "101" leaves it enabled. The size
    // tests come first because known[0] must exist.
    grey_add_ = items.size() != 1 || known.size() != 1 || GetContainer().CountSameNumber(known[0]) >= maximum;
    // Remove needs every selected item to be known and all of them to share one number. If none is
    // known, the sizes already differ and known[0] is not touched.
    grey_remove_ = known.size() != items.size() ||
                   std::any_of(known.begin(), known.end(), [&](const ParegItemInfo& r) {
                     return std::memcmp(r.rnr, known[0].rnr, sizeof r.rnr) != 0;
                   });
    return std::pair{IDM_ITEMS, kOpen};
  }
  void adjust_menu(ui::Menu& menu, uint32_t first, int resource) {
    if (resource != IDM_ITEMS) return;
    // The installed menu numbers its commands from first. With a first of 1 and a base of 32768,
    // kAdd (32769) becomes 2.
    auto id = [first](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    if (grey_add_) menu.enable(id(kAdd), false);
    if (grey_remove_) menu.enable(id(kRemove), false);
  }

  bool is_item(LPCITEMIDLIST item) const { return IsParegItem(item); }
  int compare(shell::LPARAM parameter, const ParegItem& a, const ParegItem& b) {
    const ParegItemInfo x = record_of(a.list()), y = record_of(b.list());
    auto order = [](auto p, auto q) { return p < q ? -1 : p > q ? 1
                                                                : 0; };
    int o = 0;
    // The low 16 bits of the parameter are the column, which must lie within columns(); it is not
    // checked here.
    switch (columns()[static_cast<size_t>(parameter & 0xFFFF)].title) {
      case IDS_NAME: o = frvtools::record_text(x.name).compare(frvtools::record_text(y.name)); break;
      case IDS_TERMINAL:
        // Numbers compare as text, so "12" comes before "9"; terminals of the same number follow
        // their parallel index.
        o = frvtools::record_text(x.rnr) == frvtools::record_text(y.rnr) ? order(x.parid, y.parid) : frvtools::record_text(x.rnr).compare(frvtools::record_text(y.rnr));
        break;
      case IDS_SECOND: {
        const auto p = SortedSeconds(x), q = SortedSeconds(y);
        // The first differing number decides. If one list is the beginning of the other, the
        // counts decide and the shorter one comes first.
        for (size_t i = 0; i < std::min(p.size(), q.size()) && o == 0; ++i) o = p[i].compare(q[i]);
        if (o == 0) o = order(x.second_count, y.second_count);
        break;
      }
      case IDS_NO: o = order(x.parid, y.parid); break;
      case IDS_TYPE:
        // Hardware codes are compared only with each other; if either terminal has none, both go
        // by their entry type. The order is that of the codes, not of the texts shown.
        o = x.hardware != 0 && y.hardware != 0 ? order(x.hardware, y.hardware) : order(x.type, y.type);
        break;
      case IDS_PORT:
        o = order(x.r, y.r);
        if (o == 0) o = order(x.e, y.e);
        if (o == 0) o = order(x.a, y.a);
        break;
      case IDS_STATE: o = order(x.state, y.state); break;
    }
    return o;
  }

  // Numbering-plan changes made elsewhere: the list is read again.
  static constexpr std::array kNotificationProfiles{VS_NOTIFICATIONPROFILE_RNRPLAN_ALL, VS_NOTIFICATIONPROFILE_RNR_VT};
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) { return OnMenuCommand(invoking, command, {}, true); }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<Ferovan::CPidl>& items, bool background) {
    if (background) {
      if (command != kNew) return com::E_INVALIDARG;
      return InCall([&] { return RunWizard(invoking, {}, kModeNew); });
    }
    if (command != kOpen && command != kAdd && command != kRemove) return com::E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      std::vector<uint32_t> ids;
      // Looked up again when the command runs, since the list may have been read anew while the
      // menu was open. Selecting 1, a stale 77 and 2 passes on 1 and 2.
      for (const ParegItemInfo& r : Known(items)) ids.push_back(r.identifier);
      if (ids.empty()) return S_OK;  // nothing the folder still knows is selected
      if (command == kOpen) return OpenSubscribers(invoking, ids);
      return RunWizard(invoking, ids, command == kAdd ? kModeAdd : kModeRemove);
    });
  }

  static HRESULT create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
    return CParegFolder::create_instance(outer, riid, ppv);
  }

 private:
  // The records of the selected items the folder still holds, in selection order.
  std::vector<ParegItemInfo> Known(const std::vector<Ferovan::CPidl>& items) {
    std::vector<ParegItemInfo> out;
    for (const Ferovan::CPidl& item : items) {
      try {
        // Only the exception for an unknown item is caught; others reach the caller. The result
        // can be shorter than the selection, and menu_of compares the two sizes to notice stale
        // items.
        out.push_back(record_of(item.list()));
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
        platform::trace(Channel(), 1, "an item is no longer listed");
      }
    }
    return out;
  }

  HRESULT OpenSubscribers(HWND invoking, const std::vector<uint32_t>& ids) {
    com::ComPtr<Ferovan::IFrvTlnDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    std::vector<vs_id_t> terminals(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) std::memcpy(terminals[i].id, &ids[i], 4);
    return dialog->ShowModal(invoking, static_cast<uint32_t>(terminals.size()), terminals.data(), 0);
  }

  HRESULT RunWizard(HWND invoking, const std::vector<uint32_t>& ids, uint32_t mode) {
    com::ComPtr<Ferovan::IFrvparallelassist> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_Frvparallelassist, &wizard);
    if (com::FAILED(hr)) return hr;
    // A new connection starts without terminals: the wizard then gets a count of 0 and a null
    // pointer.
    return wizard->RunWizard(invoking, static_cast<uint32_t>(ids.size()), ids.empty() ? nullptr : ids.data(), mode);
  }

  frvnfclient::NotificationRegistration registration_;
  bool grey_add_ = false, grey_remove_ = false;  // of the item menu being installed
};

}  // namespace

HRESULT CreateFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) { return CParegFolder::create(outer, riid, ppv); }

}  // namespace frvparallelsets
