// The module frvactiveguarddlg: the active-protection dialog class, opened by class id from
// the protection folder of the active features.
#include "ferovan/registration.h"
#include "guard_dialog.h"

namespace frvactiveguarddlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvactiveguarddlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvactiveguarddlg", "frvactiveguarddlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvactiveguarddlg

FEROVAN_MODULE_ENTRY_POINTS(frvactiveguarddlg::g_module)
