// The module frvlineassist: the line wizard class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "wizard.h"

namespace frvlineassist {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvlineassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvlineassist", "frvlineassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvlineassist

FEROVAN_MODULE_ENTRY_POINTS(frvlineassist::g_module)
