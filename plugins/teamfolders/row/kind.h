// The constants of the module frvrowteam: its kind of team, commands, columns, icons and dialog class.
#pragma once

#include "frvrowteam_classes.h"
#include "frvrowteam_res.h"
#include "team_folder.h"

namespace frvrowteam {

using namespace frvteamfolders;

inline constexpr TeamKind kKind{"ReiTeam", VS_TEAMTYP_REIHE, 5, "frvrowteam"};

struct Kind : KindTrace<kKind> {
  using Cache = KindCache<kKind>;
  using Dialog = Ferovan::IFrvReihenTmDialog2;
  static constexpr platform::com::CLSID kClsid = CLSID_OstivaConfigureReihenTeam;
  static constexpr platform::com::CLSID kDialogClass = Ferovan::CLSID_FrvReihenTmDialog;
  static constexpr unsigned kNew = 32771, kExplore = 32773, kOpen = 32774, kProperties = 32776,
                            kDelete = 32781;
  static constexpr int kMultiMenu = 209;
  static constexpr int kNameTitle = 105, kCallNumberTitle = 106, kMembersTitle = 107, kNumberTitle = 108;
  static constexpr int kClosedIcon = 201, kOpenIcon = 202;
  static const char* class_name() { return "CReitmFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvrowteam_resources(); }
  static std::span<const Ferovan::FolderColumn> columns_plain() {
    static constexpr Ferovan::FolderColumn table[] = {{108, 0, 100}, {106, 0, 100}, {107, 0, 100}};
    return table;
  }
  static std::span<const Ferovan::FolderColumn> columns_named() {
    static constexpr Ferovan::FolderColumn table[] = {{108, 0, 100}, {105, 0, 100}, {106, 0, 100}, {107, 0, 100}};
    return table;
  }
  static std::span<const int> icons() {
    static constexpr int table[] = {201, 202, 208};
    return table;
  }
  static HRESULT Read(Dialog* dialog, vs_teaminfoX_t** record) { return dialog->GetTeamInfoX(record); }
};

inline HRESULT CreateFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  return TeamFolder<Kind>::create(outer, riid, ppv);
}

}  // namespace frvrowteam
