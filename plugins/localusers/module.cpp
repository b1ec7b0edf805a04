// The module frvlocalusers: the "Internal SIP" root below a system's network folder (from
// interface version 11) with its user and group folders, and the internal SIP property sheet
// the network folder opens for the root's Properties.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "localusers.h"

namespace frvlocalusers {
namespace {

Ferovan::ModuleClass g_classes[] = {
#include "frvlocalusers_classes.inc"
};

// The root's class key names the internal SIP sheet as its property-sheet handler.
const CLSID kRootSheetHandlers[] = {Ferovan::CLSID_SipInternDialog};
const bool g_handlers_set = [] {
  for (Ferovan::ModuleClass& c : g_classes)
    if (c.clsid == CLSID_SipInternFolder) c.sheet_handlers = kRootSheetHandlers;
  return true;
}();

Ferovan::CFrvModule g_module({"frvlocalusers", "frvlocalusers.dll", &module_resources, g_classes});

}  // namespace
}  // namespace frvlocalusers

FEROVAN_MODULE_ENTRY_POINTS(frvlocalusers::g_module)
