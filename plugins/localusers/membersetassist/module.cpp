// The module frvmembersetassist: the SIP user-group wizard class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "frvmembersetassist_classes.h"
#include "membersetassist.h"

namespace frvmembersetassist {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmembersetassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmembersetassist", "frvmembersetassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmembersetassist

FEROVAN_MODULE_ENTRY_POINTS(frvmembersetassist::g_module)
