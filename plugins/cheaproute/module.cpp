// The module frvcheaproute: the LCR folder below the External folder (ExternFolders).
#include "cheaproute.h"
#include "ferovan/registration.h"

namespace frvcheaproute {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcheaproute_classes.inc"
};

Ferovan::CFrvModule g_module({"frvcheaproute", "frvcheaproute.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvcheaproute

FEROVAN_MODULE_ENTRY_POINTS(frvcheaproute::g_module)
