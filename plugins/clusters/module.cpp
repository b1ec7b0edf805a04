// The module frvclusters: the group overview "Groups" below every system, listing the folders registered under GrpFolders.
#include <string_view>

#include "ferovan/registered_folder.h"
#include "ferovan/registration.h"
#include "frvclusters_res.h"

namespace {

struct Traits : Ferovan::RegisteredFolderTraits {
  static constexpr platform::com::CLSID kClsid = platform::com::make_guid("A307133F-06BD-11D3-AD86-00E02935D8C8");
  static const char* class_name() { return "CGrpFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvclusters_resources(); }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::GrpFolders;
  static constexpr std::string_view kTag{"Grp\x01", 4};
  static constexpr int kItemMenu = 210;
  static constexpr int kIcon = 212;
  static constexpr int kOpenIcon = 213;
  static constexpr uint32_t kDefaultAttributes = 0xA8000000;
};

const Ferovan::ModuleClass kClasses[] = {{
    .clsid = Traits::kClsid,
    .create = Ferovan::CreateRegisteredFolder<Traits>,
    .name = 104,
    .description = 106,
    .default_icon = 0,
    .open_icon = 1,
    .list_key = "RootFolders",
}};

Ferovan::CFrvModule g_module({"frvclusters", "frvclusters.dll", &frvclusters_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
