// The module frvmutualbar: the group-barring folder registered under GrpFolders, listed by the
// groups folder of a system.
#include "ferovan/registration.h"
#include "mutualbar.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmutualbar_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmutualbar", "frvmutualbar.dll", &frvmutualbar::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
