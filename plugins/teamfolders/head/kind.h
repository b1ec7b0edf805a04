// The constants of the module frvheadteam: its kind of team, commands, columns, icons and dialog class.
#pragma once

#include "frvheadteam_classes.h"
#include "frvheadteam_res.h"
#include "team_folder.h"

namespace frvheadteam {

using namespace frvteamfolders;

inline constexpr TeamKind kKind{"TopTeam", VS_TEAMTYP_TOP, 5, "frvheadteam"};

struct Kind : KindTrace<kKind> {
  using Cache = KindCache<kKind>;
  using Dialog = Ferovan::IFrvTopTmDialog2;
  static constexpr platform::com::CLSID kClsid = CLSID_OstivaConfigureTopTeam;
  static constexpr platform::com::CLSID kDialogClass = Ferovan::CLSID_FrvTopTeamDialog;
  static constexpr unsigned kNew = 32776, kExplore = 32774, kOpen = 32775, kProperties = 32777,
                            kDelete = 32781;
  static constexpr int kMultiMenu = 205;
  static constexpr int kNameTitle = 105, kCallNumberTitle = 107, kMembersTitle = 108, kNumberTitle = 109;
  static constexpr int kClosedIcon = 202, kOpenIcon = 203;
  static const char* class_name() { return "CTopTeamFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvheadteam_resources(); }
  static std::span<const Ferovan::FolderColumn> columns_plain() {
    static constexpr Ferovan::FolderColumn table[] = {{109, 0, 100}, {108, 0, 100}};
    return table;
  }
  static std::span<const Ferovan::FolderColumn> columns_named() {
    static constexpr Ferovan::FolderColumn table[] = {{109, 0, 100}, {105, 0, 100}, {108, 0, 100}};
    return table;
  }
  static std::span<const int> icons() {
    static constexpr int table[] = {202, 203, 208, 207};
    return table;
  }
  static HRESULT Read(Dialog* dialog, vs_teaminfoX_t** record) { return dialog->GetTeamInfo2(record); }
};

inline HRESULT CreateFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  return TeamFolder<Kind>::create(outer, riid, ppv);
}

}  // namespace frvheadteam
