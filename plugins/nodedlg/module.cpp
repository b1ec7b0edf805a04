// The module frvnodedlg: the network-connection dialog class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "nodedlg.h"

namespace frvnodedlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvnodedlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvnodedlg", "frvnodedlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvnodedlg

FEROVAN_MODULE_ENTRY_POINTS(frvnodedlg::g_module)
