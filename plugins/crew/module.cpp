// The module frvcrew: the team folder "Teams" below the groups, listing the team-kind folders registered under GrpFolders\\TeamFolders.
#include <string_view>

#include "ferovan/registered_folder.h"
#include "ferovan/registration.h"
#include "frvcrew_classes.h"
#include "frvcrew_res.h"

namespace {

struct Traits : Ferovan::RegisteredFolderTraits {
  static constexpr platform::com::CLSID kClsid = frvcrew::CLSID_TeamFolder;
  static const char* class_name() { return "CTeamFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvcrew_resources(); }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::TeamFolders;
  static constexpr std::string_view kTag{"Team\x01", 5};
};

const Ferovan::ModuleClass kClasses[] = {
#include "frvcrew_classes.inc"
};

Ferovan::CFrvModule g_module({"frvcrew", "frvcrew.dll", &frvcrew_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
