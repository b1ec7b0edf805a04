// The module frvlocalusers: the "Internal SIP" root below a system's network folder (from
// interface version 11) with its user and group folders; only the root is a registered class.
#include "ferovan/registration.h"
#include "localusers.h"

namespace frvlocalusers {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvlocalusers_classes.inc"
};

Ferovan::CFrvModule g_module({"frvlocalusers", "frvlocalusers.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvlocalusers

FEROVAN_MODULE_ENTRY_POINTS(frvlocalusers::g_module)
