// The module frvnumplan: the numbering-plan folder of every system.
#include "ferovan/registration.h"
#include "numplan.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvnumplan_classes.inc"
};

Ferovan::CFrvModule g_module({"frvnumplan", "frvnumplan.dll", &frvnumplan::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
