// The module frvgatekeeperdlg: the H.323 settings dialog class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "gatekeeperdlg.h"

namespace frvgatekeeperdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvgatekeeperdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvgatekeeperdlg", "frvgatekeeperdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvgatekeeperdlg

FEROVAN_MODULE_ENTRY_POINTS(frvgatekeeperdlg::g_module)
