// The module frvprograms: its class table, from which the entry points and the registration
// come. The application folder "Applications" is listed below every system under RootFolders;
// its "Interfaces" folder is made by it in process.
#include "app_folder.h"
#include "ferovan/registration.h"
#include "programs.h"

namespace frvprograms {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvprograms_classes.inc"
};

// The trace channel is registered when the module is loaded.
const bool g_trace_registered = (platform::trace(trace_channel(), 3, "InitInstance"), true);

Ferovan::CFrvModule g_module({"frvprograms", "frvprograms.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvprograms

FEROVAN_MODULE_ENTRY_POINTS(frvprograms::g_module)
