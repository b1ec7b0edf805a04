// The module frvmultikeysdlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "multikeysdlg.h"

namespace frvmultikeysdlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmultikeysdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmultikeysdlg", "frvmultikeysdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmultikeysdlg

FEROVAN_MODULE_ENTRY_POINTS(frvmultikeysdlg::g_module)
