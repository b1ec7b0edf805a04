// The module frvgatekeeper: the "H.323 domains" root below a system's network folder (from
// interface version 6 to 12) with the folders of its domains; only the root is a registered class.
#include "ferovan/registration.h"
#include "gatekeeper.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvgatekeeper_classes.inc"
};

Ferovan::CFrvModule g_module({"frvgatekeeper", "frvgatekeeper.dll", &frvgatekeeper::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
