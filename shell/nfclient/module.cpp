// The module frvnfclient: its class table and entry points.
#include "ferovan/registration.h"
#include "frvnfclient/nfclient.h"
#include "frvnfclient_res.h"

namespace frvnfclient {
namespace {

const Ferovan::ModuleClass kClasses[] = {
    {.clsid = CLSID_FrvNfClient, .create = &CreateNfClient, .name = 101},
};
Ferovan::CFrvModule g_module({"frvnfclient", "frvnfclient.dll", &frvnfclient_resources, kClasses});

// The lists the client can poll in place of the telephone system's own notifications.
[[maybe_unused]] const bool g_pollers = (SetTablePollers(), true);

}  // namespace
}  // namespace frvnfclient

FEROVAN_MODULE_ENTRY_POINTS(frvnfclient::g_module)
