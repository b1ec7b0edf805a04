// The module frvsubscriber: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/tln_dialog.h"

namespace frvsubscriber {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvsubscriber_classes.inc"
};

Ferovan::CFrvModule g_module({"frvsubscriber", "frvsubscriber.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvsubscriber

FEROVAN_MODULE_ENTRY_POINTS(frvsubscriber::g_module)
