// The module frvdirectory: its class table, from which the entry points and the registration
// come. The telephone-book folder is listed below every system under RootFolders.
#include "directory.h"
#include "ferovan/registration.h"
#include "folder.h"

namespace frvdirectory {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvdirectory_classes.inc"
};

// The trace channel is registered when the module is loaded.
const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvdirectory", "frvdirectory.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvdirectory

FEROVAN_MODULE_ENTRY_POINTS(frvdirectory::g_module)
