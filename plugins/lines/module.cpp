// The module frvlines: the "External" folder of every system with its trunk-group, external-line,
// external system-feature and Q.SIG-IP folders; only the external folder is a registered class.
#include "ferovan/registration.h"
#include "lines.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvlines_classes.inc"
};

Ferovan::CFrvModule g_module({"frvlines", "frvlines.dll", &frvlines::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
