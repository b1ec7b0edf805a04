// The module frvcompanies: the tenant/division separation folder below the groups, listing the folders registered under GrpFolders\\FirmaFolders.
#include <string_view>

#include "ferovan/registered_folder.h"
#include "ferovan/registration.h"
#include "frvcompanies_res.h"

namespace {

struct Traits : Ferovan::RegisteredFolderTraits {
  static constexpr platform::com::CLSID kClsid = platform::com::make_guid("A30713E7-06BD-11D3-AD86-00E02935D8C8");
  static const char* class_name() { return "CFirmaFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvcompanies_resources(); }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::FirmaFolders;
  static constexpr std::string_view kTag{"Firm\x01", 5};
};

const Ferovan::ModuleClass kClasses[] = {{
    .clsid = Traits::kClsid,
    .create = Ferovan::CreateRegisteredFolder<Traits>,
    .name = 103,
    .description = 106,
    .default_icon = 0,
    .open_icon = 1,
    .required_version = 3,
    .attributes = 0xA8000000,
    .list_key = "RootFolders\\GrpFolders",
}};

Ferovan::CFrvModule g_module({"frvcompanies", "frvcompanies.dll", &frvcompanies_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
