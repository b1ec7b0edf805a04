// The module frvmembersetdlg: the SIP user-group dialog class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "frvmembersetdlg_classes.h"
#include "membersetdlg.h"

namespace frvmembersetdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmembersetdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmembersetdlg", "frvmembersetdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmembersetdlg

FEROVAN_MODULE_ENTRY_POINTS(frvmembersetdlg::g_module)
