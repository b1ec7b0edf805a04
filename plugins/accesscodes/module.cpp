// The module frvaccesscodes: its class table, from which the entry points and the registration
// come. The PIN-code root folder is listed below every system under RootFolders\AdtFolders; its
// three sub-folders are made by the root in process.
#include "accesscodes.h"
#include "ferovan/registration.h"
#include "folders.h"

namespace frvaccesscodes {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvaccesscodes_classes.inc"
};

// The trace channel is registered when the module is loaded.
const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvaccesscodes", "frvaccesscodes.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvaccesscodes

FEROVAN_MODULE_ENTRY_POINTS(frvaccesscodes::g_module)
