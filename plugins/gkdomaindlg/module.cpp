// The module frvgkdomaindlg: the H.323 domain dialog class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "gkdomaindlg.h"

namespace frvgkdomaindlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvgkdomaindlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvgkdomaindlg", "frvgkdomaindlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvgkdomaindlg

FEROVAN_MODULE_ENTRY_POINTS(frvgkdomaindlg::g_module)
