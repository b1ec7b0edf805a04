// The module frvpickup: the folder of the pick-up groups below "Groups".
#include "ferovan/registration.h"
#include "pickup.h"

namespace frvpickup {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvpickup_classes.inc"
};

Ferovan::CFrvModule g_module({"frvpickup", "frvpickup.dll", &frvpickup_resources, kClasses});

}  // namespace
}  // namespace frvpickup

FEROVAN_MODULE_ENTRY_POINTS(frvpickup::g_module)
