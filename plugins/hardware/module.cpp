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
    {.clsid = CLSID_OstivaConfigureHardware,
     .create = &CHardwareFolder::create,
     .name = IDS_NAME,
     .description = IDS_DESCRIPTION,
     .default_icon = 0,
     .open_icon = 1,
     .list_key = "RootFolders"},
    // The dialog classes other plug-ins show their port objects with.
    {.clsid = Ferovan::CLSID_FrvEgDialog, .create = &CEgDialog::create, .fixed_name = "FrvEgDialog Class"},
    {.clsid = Ferovan::CLSID_FrvFixedPartDialog,
     .create = &CFixedPartDialog::create,
     .fixed_name = "FrvFixedPartDialog Class"},
    {.clsid = Ferovan::CLSID_FrvRPPortDialog, .create = &CRPPortDialog::create, .fixed_name = "FrvRPPortDialog Class"},
};

// The show-accesses switch is read when the module is loaded.
const bool g_switch_read = (LoadShowAccesses(), true);

Ferovan::CFrvModule g_module({"frvhardware", "frvhardware.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvhardware

FEROVAN_MODULE_ENTRY_POINTS(frvhardware::g_module)
