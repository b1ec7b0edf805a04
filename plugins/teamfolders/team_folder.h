// The team-kind folder, one class per kind: its items are the teams of the kind's cache, its
// background menu offers New, its item menu Properties, Delete, Open and Explore. `K` names the
// kind's module: kind() (its TeamKind), module_resources(), trace_channel(), kClsid, class_name(),
// the command ids, the column tables (before and from interface version 11), the column title ids,
// icons(), the closed and open folder icons, the dialog class and its interface with Read (the
// team record back), and Cache.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/row_folder.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "teams.h"

namespace frvteamfolders {

// The trace channel of a kind's module, named by its TeamKind; a kind's constants derive from it.
template <const TeamKind& Kind>
struct KindTrace {
  static platform::TraceChannel trace_channel() {
    static const platform::TraceChannel channel = platform::trace_register(Kind.trace_name);
    return channel;
  }
};

class TeamItem : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
};

// Thrown by no cache of these folders; the kit's own unknown-item error is answered E_FAIL.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

template <class K>
struct TeamTraits {
  static const platform::ui::ModuleResources& module_resources() { return K::module_resources(); }
  static platform::TraceChannel trace_channel() { return K::trace_channel(); }
  using NotHeld = frvteamfolders::NotHeld;
  static constexpr unsigned kExploreCommand = K::kExplore;
  static constexpr unsigned kOpenCommand = K::kOpen;
  static constexpr const char* kViewGroup = "Team";
  static constexpr bool kAttributesWithoutItems = false;
};

inline constexpr int IDM_SINGLE = 203;


template <class K>
class TeamFolder final : public Ferovan::RowFolder<TeamFolder<K>, TeamItem, typename K::Cache, TeamTraits<K>> {
  using Base = Ferovan::RowFolder<TeamFolder<K>, TeamItem, typename K::Cache, TeamTraits<K>>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"icons_of icons OnBackgroundCommand"};
  using HRESULT = platform::com::HRESULT;
  static constexpr platform::com::CLSID kClsid = K::kClsid;
  static const char* class_name() { return K::class_name(); }
  static std::span<const Ferovan::FolderColumn> columns() {
    return frvtools::telvo_version_or(0) >= 11 ? K::columns_named() : K::columns_plain();
  }
  static std::span<const int> icons() { return K::icons(); }
  static std::pair<int, int> icons_of(int) { return {K::kClosedIcon, K::kOpenIcon}; }
  static std::span<const Ferovan::MenuVerb> item_verbs() {
    // "properties" names the row menu's Properties, which Alt+Enter and the toolbar run.
    static constexpr Ferovan::MenuVerb verbs[] = {
        {"explore", K::kExplore}, {"open", K::kOpen}, {"delete", K::kDelete}, {"properties", K::kProperties}};
    return verbs;
  }

  vs_teaminfoX_t record_of(LPCITEMIDLIST item) { return this->GetContainer().Find(item); }

  std::string column_text(const TeamItem& item, int column) {
    const vs_teaminfoX_t r = record_of(item.list());
    const auto table = columns();
    if (column < 0 || static_cast<size_t>(column) >= table.size()) return {};
    const int title = table[static_cast<size_t>(column)].title;
    if (title == K::kNameTitle) return std::string(r.name.teamname, strnlen(r.name.teamname, 32));
    if (title == K::kNumberTitle) return TeamName(r.teaminfo.teamnr);
    if (title == K::kMembersTitle) return NumbersText(r.teaminfo.arrteamtln, r.teaminfo.anzteamtln);
    return NumbersText(r.teaminfo.arrteamrnr, r.teaminfo.anzteamrnr);
  }
  int image_index(const TeamItem&) { return 2; }
  std::string name_of(LPCITEMIDLIST item) { return TeamName(record_of(item).teaminfo.teamnr); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    namespace shell = platform::shell;
    return requested & (shell::SFGAO_HASSUBFOLDER | shell::SFGAO_CANDELETE | shell::SFGAO_BROWSABLE |
                        shell::SFGAO_HASPROPSHEET);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<Ferovan::CPidl>& items, bool background) {
    if (background) return std::pair{Ferovan::kFolderBackgroundMenu, 0u};
    if (items.size() <= 1) return std::pair{IDM_SINGLE, K::kProperties};
    return std::pair{K::kMultiMenu, 0u};
  }

  // Names or numbers; the other columns leave the rows as they are. A column outside the set is
  // E_INVALIDARG, asked before the records are found.
  int compare(platform::shell::LPARAM parameter, const TeamItem& a, const TeamItem& b) {
    const auto table = columns();
    const unsigned column = static_cast<unsigned>(parameter) & 0xFFFF;
    if (column >= table.size()) throw platform::com::ComError(platform::com::E_INVALIDARG);
    const vs_teaminfoX_t x = record_of(a.list()), y = record_of(b.list());
    const int title = table[column].title;
    if (title == K::kNameTitle) return std::strncmp(x.name.teamname, y.name.teamname, 32);
    if (title == K::kNumberTitle)
      return x.teaminfo.teamnr < y.teaminfo.teamnr ? -1 : x.teaminfo.teamnr > y.teaminfo.teamnr ? 1
                                                                                                : 0;
    return 0;
  }

  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) {
    return OnMenuCommand(invoking, command, {}, true);
  }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<Ferovan::CPidl>& items, bool background) {
    if (background) {
      if (command != K::kNew) return platform::com::E_INVALIDARG;
      return this->InCall([&] { return New(invoking); });
    }
    if (items.empty()) return platform::com::E_INVALIDARG;
    if (command == K::kProperties)
      return this->InCall([&] { return Base::Traced("Properties", [&] { return Properties(invoking, items[0]); }); });
    if (command == K::kDelete)
      return this->InCall([&] {
        return DeleteTeams(this->GetContainer(), invoking, items,
                           [this](int32_t event, LPCITEMIDLIST item) { this->Notify(event, item); });
      });
    return platform::com::E_INVALIDARG;
  }

  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return TeamFolder::create_instance(outer, riid, ppv);
  }

 private:
  // A dialog that did not answer S_OK may still have written part of a team: the folder is read
  // again.
  HRESULT Reread(HRESULT hr) {
    this->Notify(static_cast<int32_t>(platform::shell::SHCNE_UPDATEDIR), nullptr);
    return hr;
  }

  HRESULT New(HWND invoking) {
    platform::com::ComPtr<typename K::Dialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(K::kDialogClass, &dialog);
    if (platform::com::FAILED(hr)) return hr;
    hr = dialog->DoModal(invoking);
    if (hr != platform::com::S_OK) return Reread(hr);
    vs_teaminfoX_t* record = nullptr;
    hr = K::Read(dialog.get(), &record);
    const auto read = frvtools::own_block(record);
    if (hr != platform::com::S_OK) return Reread(hr);
    if (!read) return Reread(platform::com::E_FAIL);
    this->GetContainer().Add(*read);
    // The views read the folder again; the cache keeps the new team for a folder no view shows.
    this->AnnounceFolderChange();
    return platform::com::S_OK;
  }

  HRESULT Properties(HWND invoking, const Ferovan::CPidl& item) {
    const uint32_t id = frvtools::id_value(record_of(item.list()).teaminfo.teamid);
    platform::com::ComPtr<typename K::Dialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(K::kDialogClass, &dialog);
    if (platform::com::FAILED(hr)) return hr;
    hr = dialog->SetTeamId(id);
    if (hr != platform::com::S_OK) return hr;
    hr = dialog->DoModal(invoking);
    if (hr != platform::com::S_OK) return Reread(hr);
    vs_teaminfoX_t* record = nullptr;
    hr = K::Read(dialog.get(), &record);
    const auto read = frvtools::own_block(record);
    if (hr != platform::com::S_OK) return Reread(hr);
    if (!read) return Reread(platform::com::E_FAIL);
    const vs_teaminfoX_t back = *read;
    if (frvtools::id_value(back.teaminfo.teamid) != id) return platform::com::S_FALSE;
    this->GetContainer().Replace(back);
    this->Notify(static_cast<int32_t>(platform::shell::SHCNE_UPDATEITEM), item.list());
    return platform::com::S_OK;
  }
};

}  // namespace frvteamfolders
