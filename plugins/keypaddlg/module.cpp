// The module frvkeypaddlg: the attendant-keypad dialog class, which the attendant-keypad folder
// creates by class id.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "keypaddlg.h"

namespace frvkeypaddlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvkeypaddlg_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvkeypaddlg", "frvkeypaddlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvkeypaddlg

FEROVAN_MODULE_ENTRY_POINTS(frvkeypaddlg::g_module)
