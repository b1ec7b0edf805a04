// The module frvmultikeys: the folder of the multiple-line keys below "Groups".
#include "ferovan/registration.h"
#include "frvmultikeys_classes.h"
#include "multikeys.h"

namespace frvmultikeys {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmultikeys_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmultikeys", "frvmultikeys.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmultikeys

FEROVAN_MODULE_ENTRY_POINTS(frvmultikeys::g_module)
