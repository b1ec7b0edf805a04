// The module frvcompanies: the tenant/division separation folder below the groups, listing the folders registered under GrpFolders\\FirmaFolders.
#include <string_view>

#include "ferovan/registered_folder.h"
#include "ferovan/registration.h"
#include "frvcompanies_classes.h"
#include "frvcompanies_res.h"

namespace {

// No menu, icon or attribute constants are set here, so a lookup through Traits finds what the
// base class declares.
struct Traits : Ferovan::RegisteredFolderTraits {
  static constexpr platform::com::CLSID kClsid = frvcompanies::CLSID_FirmaFolder;
  static const char* class_name() { return "CFirmaFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvcompanies_resources(); }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::FirmaFolders;
  // The length 5 counts the byte 1 after the four letters.
  static constexpr std::string_view kTag{"Firm\x01", 5};
};

const Ferovan::ModuleClass kClasses[] = {
#include "frvcompanies_classes.inc"
};

// Has to follow kClasses, which it takes, as initialization runs from top to bottom.
Ferovan::CFrvModule g_module({"frvcompanies", "frvcompanies.dll", &frvcompanies_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
