// The module frvcrew: the team folder "Teams" below the groups, listing the team-kind folders registered under GrpFolders\\TeamFolders.
#include <string_view>

#include "ferovan/registered_folder.h"
#include "ferovan/registration.h"
#include "frvcrew_res.h"

namespace {

struct Traits : Ferovan::RegisteredFolderTraits {
  static constexpr platform::com::CLSID kClsid = platform::com::make_guid("A3071377-06BD-11D3-AD86-00E02935D8C8");
  static const char* class_name() { return "CTeamFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvcrew_resources(); }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::TeamFolders;
  static constexpr std::string_view kTag{"Team\x01", 5};
};

const Ferovan::ModuleClass kClasses[] = {{
    .clsid = Traits::kClsid,
    .create = Ferovan::CreateRegisteredFolder<Traits>,
    .name = 103,
    .description = 106,
    .default_icon = 0,
    .open_icon = 1,
    .attributes = 0xA8000000,
    .list_key = "RootFolders\\GrpFolders",
}};

Ferovan::CFrvModule g_module({"frvcrew", "frvcrew.dll", &frvcrew_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
