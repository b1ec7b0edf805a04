// The module frvpeerassist: the Q.SIG-over-IP wizard class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "wizard.h"

namespace frvpeerassist {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvpeerassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvpeerassist", "frvpeerassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvpeerassist

FEROVAN_MODULE_ENTRY_POINTS(frvpeerassist::g_module)
