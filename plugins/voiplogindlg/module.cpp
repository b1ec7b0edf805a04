// The module frvvoiplogindlg: the SIP account dialog class.
#include "ferovan/registration.h"
#include "frvvoiplogindlg/acc_dialog.h"

namespace frvvoiplogindlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvvoiplogindlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvvoiplogindlg", "frvvoiplogindlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvvoiplogindlg

FEROVAN_MODULE_ENTRY_POINTS(frvvoiplogindlg::g_module)
