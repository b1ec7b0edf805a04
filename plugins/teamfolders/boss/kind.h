// The constants of the module frvbossteam: its kind of team, commands, columns, icons and dialog class.
#pragma once

#include "frvbossteam_classes.h"
#include "frvbossteam_res.h"
#include "team_folder.h"

namespace frvbossteam {

using namespace frvteamfolders;

inline constexpr TeamKind kKind{"CSTeam", VS_TEAMTYP_CHEFSEK, 20, "frvbossteam"};

struct Kind : KindTrace<kKind> {
  using Cache = KindCache<kKind>;
  using Dialog = Ferovan::IFrvChefSekTmDialog2;
  static constexpr platform::com::CLSID kClsid = CLSID_OstivaConfigureChefSekretaerTeam;
  static constexpr platform::com::CLSID kDialogClass = Ferovan::CLSID_FrvChefSekretaerTeamDialog;
  static constexpr unsigned kNew = 32771, kExplore = 32769, kOpen = 32770, kProperties = 32772,
                            kDelete = 32781;
  static constexpr int kMultiMenu = 204;
  static constexpr int kNameTitle = 105, kCallNumberTitle = 106, kMembersTitle = 107, kNumberTitle = 108;
  static constexpr int kClosedIcon = 201, kOpenIcon = 202;
  static const char* class_name() { return "CCstmFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvbossteam_resources(); }
  static std::span<const Ferovan::FolderColumn> columns_plain() {
    static constexpr Ferovan::FolderColumn table[] = {{108, 0, 140}, {107, 0, 110}};
    return table;
  }
  static std::span<const Ferovan::FolderColumn> columns_named() {
    static constexpr Ferovan::FolderColumn table[] = {{108, 0, 140}, {105, 0, 110}, {107, 0, 110}};
    return table;
  }
  static std::span<const int> icons() {
    static constexpr int table[] = {201, 202, 208};
    return table;
  }
  static HRESULT Read(Dialog* dialog, vs_teaminfoX_t** record) { return dialog->GetTeamInfo2(record); }
};

inline HRESULT CreateFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  return TeamFolder<Kind>::create(outer, riid, ppv);
}

}  // namespace frvbossteam
