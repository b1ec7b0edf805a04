// The module frvtenantgeneral: the tenant general-settings folder registered under
// GrpFolders\FirmaFolders, listed by the tenant/division separation folder.
#include "ferovan/registration.h"
#include "tenantgeneral.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvtenantgeneral_classes.inc"
};

Ferovan::CFrvModule g_module({"frvtenantgeneral", "frvtenantgeneral.dll", &frvtenantgeneral::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
