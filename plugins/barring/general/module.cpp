// The module frvbarringgeneraldlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "general.h"

namespace frvbarringgeneraldlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbarringgeneraldlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvbarringgeneraldlg", "frvbarringgeneraldlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvbarringgeneraldlg

FEROVAN_MODULE_ENTRY_POINTS(frvbarringgeneraldlg::g_module)
