// The module frvweblinks: the web-link folder at the top level of every system.
#include "ferovan/registration.h"
#include "weblinks.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvweblinks_classes.inc"
};

Ferovan::CFrvModule g_module({"frvweblinks", "frvweblinks.dll", &frvweblinks::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
