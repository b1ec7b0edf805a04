// The module frvparallelassist: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "parallelassist.h"

namespace frvparallelassist {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvparallelassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvparallelassist", "frvparallelassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvparallelassist

FEROVAN_MODULE_ENTRY_POINTS(frvparallelassist::g_module)
