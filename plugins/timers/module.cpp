// The module frvtimers: the system-timer folder registered under RootFolders\AdtFolders for
// systems of interface version 2 and later, listed by the system-features folder.
#include "ferovan/registration.h"
#include "timers.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvtimers_classes.inc"
};

const bool g_trace_registered = (frvtimers::trace_channel(), true);

Ferovan::CFrvModule g_module({"frvtimers", "frvtimers.dll", &frvtimers::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
