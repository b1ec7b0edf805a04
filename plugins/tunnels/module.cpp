// The module frvtunnels: the VPN folder below the External folder (ExternFolders).
#include "ferovan/registration.h"
#include "tunnels.h"

namespace frvtunnels {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvtunnels_classes.inc"
};

Ferovan::CFrvModule g_module({"frvtunnels", "frvtunnels.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvtunnels

FEROVAN_MODULE_ENTRY_POINTS(frvtunnels::g_module)
