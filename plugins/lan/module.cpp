// The module frvlan: the "Network" root below every system (RootFolders, from interface version
// 3) and the property-sheet handler that adds the codec page to the root's properties.
#include "ferovan/registration.h"
#include "lan.h"

namespace frvlan {
namespace {

Ferovan::ModuleClass g_classes[] = {
#include "frvlan_classes.inc"
};

// The root's class key names the codec page's handler (shellex\PropertySheetHandlers).
const CLSID kRootSheetHandlers[] = {CLSID_FrvNetPropertySheet};
const bool g_handlers_set = [] {
  for (Ferovan::ModuleClass& c : g_classes)
    if (c.clsid == CLSID_OstivaConfigureNetzwerk) c.sheet_handlers = kRootSheetHandlers;
  return true;
}();

Ferovan::CFrvModule g_module({"frvlan", "frvlan.dll", &module_resources, g_classes});

}  // namespace
}  // namespace frvlan

FEROVAN_MODULE_ENTRY_POINTS(frvlan::g_module)
