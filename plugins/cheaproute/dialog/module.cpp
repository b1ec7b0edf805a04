// The module frvcheaproutedlg: the LCR dialog class, opened by the LCR folder.
#include "ferovan/registration.h"
#include "lcr_dialog.h"

namespace frvcheaproutedlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcheaproutedlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvcheaproutedlg", "frvcheaproutedlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvcheaproutedlg

FEROVAN_MODULE_ENTRY_POINTS(frvcheaproutedlg::g_module)
