// The module frvtimedtaskdlg: the timed-task dialog class, created by the timed-task folder.
#include "ferovan/registration.h"
#include "timedtask.h"

namespace frvtimedtaskdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvtimedtaskdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvtimedtaskdlg", "frvtimedtaskdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvtimedtaskdlg

FEROVAN_MODULE_ENTRY_POINTS(frvtimedtaskdlg::g_module)
