// The module frvaltroute: the alternate-route folder registered under ExternFolders (listed by
// the External folder from interface version 4 on).
#include "altroute.h"
#include "ferovan/registration.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvaltroute_classes.inc"
};

Ferovan::CFrvModule g_module({"frvaltroute", "frvaltroute.dll", &frvaltroute::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
