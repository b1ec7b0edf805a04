// The module frvringgroup: the folder of the parallel-ringing groups below "Groups".
#include "ferovan/registration.h"
#include "ringgroup.h"

namespace frvringgroup {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvringgroup_classes.inc"
};

Ferovan::CFrvModule g_module({"frvringgroup", "frvringgroup.dll", &frvringgroup_resources, kClasses});

}  // namespace
}  // namespace frvringgroup

FEROVAN_MODULE_ENTRY_POINTS(frvringgroup::g_module)
