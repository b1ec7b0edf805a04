// The module frvcallvariants: the call-variant folder, listed below every system under
// RootFolders.
#include "callvariants.h"
#include "ferovan/registration.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcallvariants_classes.inc"
};

const bool g_trace_registered = (frvcallvariants::trace_channel(), true);

Ferovan::CFrvModule g_module({"frvcallvariants", "frvcallvariants.dll", &frvcallvariants::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
