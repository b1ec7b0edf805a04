// The module frvactivecallsdlg: the active-calls dialog class, opened by class id from
// the calls folder of the active features.
#include "ferovan/registration.h"
#include "calls_dialog.h"

namespace frvactivecallsdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvactivecallsdlg_classes.inc"
};

// The trace channel is registered when the module is loaded.
const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvactivecallsdlg", "frvactivecallsdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvactivecallsdlg

FEROVAN_MODULE_ENTRY_POINTS(frvactivecallsdlg::g_module)
