// The module frvbarringdlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "release.h"

namespace frvbarringdlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbarringdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvbarringdlg", "frvbarringdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvbarringdlg

FEROVAN_MODULE_ENTRY_POINTS(frvbarringdlg::g_module)
