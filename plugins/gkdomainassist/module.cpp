// The module frvgkdomainassist: the H.323 domain wizard class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "gkdomainassist.h"

namespace frvgkdomainassist {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvgkdomainassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvgkdomainassist", "frvgkdomainassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvgkdomainassist

FEROVAN_MODULE_ENTRY_POINTS(frvgkdomainassist::g_module)
