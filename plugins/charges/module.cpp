// The module frvcharges: its class table, from which the entry points and the registration
// come. The root charge folder "Call data" is listed below every system under RootFolders; the
// other charge folders are made by their parents in process.
#include "charges.h"
#include "ferovan/registration.h"
#include "folders.h"

namespace frvcharges {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcharges_classes.inc"
};

// The trace channel is registered when the module is loaded.
const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvcharges", "frvcharges.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvcharges

FEROVAN_MODULE_ENTRY_POINTS(frvcharges::g_module)
