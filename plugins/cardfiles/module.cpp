// The module frvcardfiles: the folder of the telephone system's own file system.
#include "cardfiles.h"
#include "ferovan/registration.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcardfiles_classes.inc"
};

Ferovan::CFrvModule g_module({"frvcardfiles", "frvcardfiles.dll", &frvcardfiles::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
