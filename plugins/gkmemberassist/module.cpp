// The module frvgkmemberassist: the H.323 subscriber wizard class, registered by class id only.
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"
#include "gkmemberassist.h"

namespace frvgkmemberassist {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvgkmemberassist_classes.inc"
};

Ferovan::CFrvModule g_module({"frvgkmemberassist", "frvgkmemberassist.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvgkmemberassist

FEROVAN_MODULE_ENTRY_POINTS(frvgkmemberassist::g_module)
