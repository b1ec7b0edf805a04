// The module frvfaultlog: the diagnostic-memory folder, listed below online systems under
// RootFolders (Offline 0), and the property-sheet handler that adds the filter and trigger pages
// to the folder's properties.
#include "faultlog.h"
#include "ferovan/registration.h"

namespace frvfaultlog {
namespace {

Ferovan::ModuleClass g_classes[] = {
#include "frvfaultlog_classes.inc"
};

const platform::com::CLSID kSheetHandlers[] = {CLSID_FrvDiagPropertySheet};
const bool g_classes_set = [] {
  for (Ferovan::ModuleClass& c : g_classes)
    if (c.clsid == CLSID_FrvDiagnoseLog) c.sheet_handlers = kSheetHandlers;
  return true;
}();

Ferovan::CFrvModule g_module({"frvfaultlog", "frvfaultlog.dll", &module_resources, g_classes});

}  // namespace
}  // namespace frvfaultlog

FEROVAN_MODULE_ENTRY_POINTS(frvfaultlog::g_module)
