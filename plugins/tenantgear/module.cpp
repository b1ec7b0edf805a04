// The module frvtenantgear: the configuration folders of tenants 1 to 4, registered under
// GrpFolders\FirmaFolders and listed by the tenant/division separation folder.
#include "ferovan/registration.h"
#include "tenantgear.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvtenantgear_classes.inc"
};

Ferovan::CFrvModule g_module({"frvtenantgear", "frvtenantgear.dll", &frvtenantgear::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
