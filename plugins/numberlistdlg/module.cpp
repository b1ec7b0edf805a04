// The module frvnumberlistdlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "numberlist.h"

namespace frvnumberlistdlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvnumberlistdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvnumberlistdlg", "frvnumberlistdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvnumberlistdlg

FEROVAN_MODULE_ENTRY_POINTS(frvnumberlistdlg::g_module)
