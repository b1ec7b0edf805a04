// The module frvnetdevdlg: the IP-device dialog class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "netdevdlg.h"

namespace frvnetdevdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvnetdevdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvnetdevdlg", "frvnetdevdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvnetdevdlg

FEROVAN_MODULE_ENTRY_POINTS(frvnetdevdlg::g_module)
