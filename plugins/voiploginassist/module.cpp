// The module frvvoiploginassist: the SIP account wizard class.
#include "ferovan/registration.h"
#include "frvvoiploginassist/acc_wizard.h"

namespace frvvoiploginassist {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvvoiploginassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvvoiploginassist", "frvvoiploginassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvvoiploginassist

FEROVAN_MODULE_ENTRY_POINTS(frvvoiploginassist::g_module)
