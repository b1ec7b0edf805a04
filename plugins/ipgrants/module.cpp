// The module frvipgrants: the DHCP-lease folder below the network folders of online systems of
// interface version 13 and later.
#include "ferovan/registration.h"
#include "ipgrants.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvipgrants_classes.inc"
};

Ferovan::CFrvModule g_module({"frvipgrants", "frvipgrants.dll", &frvipgrants::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
