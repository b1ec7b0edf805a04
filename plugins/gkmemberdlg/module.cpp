// The module frvgkmemberdlg: the H.323 subscriber dialog class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "gkmemberdlg.h"

namespace frvgkmemberdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvgkmemberdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvgkmemberdlg", "frvgkmemberdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvgkmemberdlg

FEROVAN_MODULE_ENTRY_POINTS(frvgkmemberdlg::g_module)
