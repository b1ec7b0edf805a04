// The module frvnetdevimport: the IP-device import wizard class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "wizard.h"

namespace frvnetdevimport {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvnetdevimport_classes.inc"
};

Ferovan::CFrvModule g_module({"frvnetdevimport", "frvnetdevimport.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvnetdevimport

FEROVAN_MODULE_ENTRY_POINTS(frvnetdevimport::g_module)
