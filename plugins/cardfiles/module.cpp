// The module frvcardfiles: the folder of the telephone system's own file system.
#include "cardfiles.h"
#include "ferovan/registration.h"

namespace {

Ferovan::ModuleClass g_classes[] = {
#include "frvcardfiles_classes.inc"
};

// The extension adds the page with the change switch to the root folder's properties.
const platform::com::CLSID kSheetHandlers[] = {frvcardfiles::CLSID_EfsPropertySheet};
const bool g_classes_set = [] {
  for (Ferovan::ModuleClass& c : g_classes)
    if (c.clsid == frvcardfiles::CLSID_EfsFolder) c.sheet_handlers = kSheetHandlers;
  return true;
}();

// The change switch is read from the user's settings when the module loads and written back
// when it unloads (the item cache goes with the module's own statics).
struct ChangeSwitchLifetime {
  ChangeSwitchLifetime() { frvcardfiles::EfsLoadChangesSwitch(); }
  ~ChangeSwitchLifetime() { frvcardfiles::EfsSaveChangesSwitch(); }
};
ChangeSwitchLifetime g_switch;

Ferovan::CFrvModule g_module({"frvcardfiles", "frvcardfiles.dll", &frvcardfiles::module_resources, g_classes});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
