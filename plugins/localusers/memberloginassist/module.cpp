// The module frvmemberloginassist: the SIP user wizard class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "frvmemberloginassist_classes.h"
#include "memberloginassist.h"

namespace frvmemberloginassist {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmemberloginassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmemberloginassist", "frvmemberloginassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmemberloginassist

FEROVAN_MODULE_ENTRY_POINTS(frvmemberloginassist::g_module)
