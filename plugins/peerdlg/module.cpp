// The module frvpeerdlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "frvpeerdlg/module.h"
#include "frvpeerdlg/qsigip_dialog.h"

namespace frvpeerdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvpeerdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvpeerdlg", "frvpeerdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvpeerdlg

FEROVAN_MODULE_ENTRY_POINTS(frvpeerdlg::g_module)
