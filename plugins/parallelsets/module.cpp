// The module frvparallelsets: the folder of the parallel terminals below "Groups".
#include "ferovan/registration.h"
#include "frvparallelsets_classes.h"
#include "parallelsets.h"

namespace frvparallelsets {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvparallelsets_classes.inc"
};

Ferovan::CFrvModule g_module({"frvparallelsets", "frvparallelsets.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvparallelsets

FEROVAN_MODULE_ENTRY_POINTS(frvparallelsets::g_module)
