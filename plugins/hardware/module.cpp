// The module frvhardware: its class table, from which the entry points and the registration
// come. The root folder is listed below every system under RootFolders as "Hardware", for
// offline and online systems alike (no Offline or Online value).
#include "ferovan/registration.h"
#include "hardware.h"
#include "module_items.h"
#include "port_dialogs.h"
#include "root_folder.h"

namespace frvhardware {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvhardware_classes.inc"
};

// The show-accesses switch is read when the module is loaded.
const bool g_switch_read = (LoadShowAccesses(), true);

Ferovan::CFrvModule g_module({"frvhardware", "frvhardware.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvhardware

FEROVAN_MODULE_ENTRY_POINTS(frvhardware::g_module)
