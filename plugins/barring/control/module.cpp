// The module frvbarring: its class table, from which the entry points and the registration come.
// The trunk-group list folder "Call barring control" is listed below the External folder
// (ExternFolders); the other two folders are made by it in process.
#include "control.h"
#include "ferovan/registration.h"

namespace frvbarring {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbarring_classes.inc"
};

Ferovan::CFrvModule g_module({"frvbarring", "frvbarring.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvbarring

FEROVAN_MODULE_ENTRY_POINTS(frvbarring::g_module)
