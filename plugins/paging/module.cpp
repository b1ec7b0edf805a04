// The module frvpaging: the paging folder, listed below every system of interface version 4 and
// later (RootFolders).
#include "ferovan/registration.h"
#include "paging.h"

namespace frvpaging {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvpaging_classes.inc"
};

Ferovan::CFrvModule g_module({"frvpaging", "frvpaging.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvpaging

FEROVAN_MODULE_ENTRY_POINTS(frvpaging::g_module)
