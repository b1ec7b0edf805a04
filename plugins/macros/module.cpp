// The module frvmacros: its class table, from which the entry points and the registration come.
// The macro folder is listed below every system under RootFolders\AdtFolders.
#include "ferovan/registration.h"
#include "folder.h"
#include "macros.h"

namespace frvmacros {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmacros_classes.inc"
};

// The trace channel is registered when the module is loaded.
const bool g_trace_registered = (platform::trace(trace_channel(), 3, "InitInstance"), true);

Ferovan::CFrvModule g_module({"frvmacros", "frvmacros.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmacros

FEROVAN_MODULE_ENTRY_POINTS(frvmacros::g_module)
