// The module frvtimedtasks: the timed-task folder registered under RootFolders\AdtFolders for
// every system, listed by the system-features folder.
#include "ferovan/registration.h"
#include "timedtasks.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvtimedtasks_classes.inc"
};

const bool g_trace_registered = (frvtimedtasks::trace_channel(), true);

Ferovan::CFrvModule g_module({"frvtimedtasks", "frvtimedtasks.dll", &frvtimedtasks::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
