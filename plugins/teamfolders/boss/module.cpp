// The module frvbossteam: the folder of the manager/secretary teams below "Teams" (GrpFolders\\TeamFolders).
#include "ferovan/registration.h"
#include "kind.h"

namespace frvbossteam {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbossteam_classes.inc"
};

Ferovan::CFrvModule g_module({"frvbossteam", "frvbossteam.dll", &frvbossteam_resources, kClasses});

}  // namespace
}  // namespace frvbossteam

FEROVAN_MODULE_ENTRY_POINTS(frvbossteam::g_module)
