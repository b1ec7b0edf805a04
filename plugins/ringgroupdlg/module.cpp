// The module frvringgroupdlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "ringgroupdlg.h"

namespace frvringgroupdlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvringgroupdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvringgroupdlg", "frvringgroupdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvringgroupdlg

FEROVAN_MODULE_ENTRY_POINTS(frvringgroupdlg::g_module)
