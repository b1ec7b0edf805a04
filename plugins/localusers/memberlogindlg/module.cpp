// The module frvmemberlogindlg: the SIP user dialog class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "frvmemberlogindlg_classes.h"
#include "memberlogindlg.h"

namespace frvmemberlogindlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmemberlogindlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmemberlogindlg", "frvmemberlogindlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmemberlogindlg

FEROVAN_MODULE_ENTRY_POINTS(frvmemberlogindlg::g_module)
