// The module frvcallvariantsdlg: the call-variant dialog class, which the call-variant folder
// creates by class id.
#include "callvariantsdlg.h"
#include "ferovan/registration.h"
#include "sheet.h"

namespace frvcallvariantsdlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcallvariantsdlg_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvcallvariantsdlg", "frvcallvariantsdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvcallvariantsdlg

FEROVAN_MODULE_ENTRY_POINTS(frvcallvariantsdlg::g_module)
