// The module frvactiveforwarddlg: the active-forwarding dialog class, opened by class id from
// the forwarding folder of the active features.
#include "ferovan/registration.h"
#include "forward_dialog.h"

namespace frvactiveforwarddlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvactiveforwarddlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvactiveforwarddlg", "frvactiveforwarddlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvactiveforwarddlg

FEROVAN_MODULE_ENTRY_POINTS(frvactiveforwarddlg::g_module)
