// The module frvactivecallsdlg: the active-calls dialog class, opened by class id from
// the calls folder of the active features.
#include "ferovan/registration.h"
#include "calls_dialog.h"

namespace frvactivecallsdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvactivecallsdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvactivecallsdlg", "frvactivecallsdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvactivecallsdlg

FEROVAN_MODULE_ENTRY_POINTS(frvactivecallsdlg::g_module)
