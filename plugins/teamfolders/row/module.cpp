// The module frvrowteam: the folder of the row teams below "Teams" (GrpFolders\\TeamFolders).
#include "ferovan/registration.h"
#include "kind.h"

namespace frvrowteam {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvrowteam_classes.inc"
};

Ferovan::CFrvModule g_module({"frvrowteam", "frvrowteam.dll", &frvrowteam_resources, kClasses});

}  // namespace
}  // namespace frvrowteam

FEROVAN_MODULE_ENTRY_POINTS(frvrowteam::g_module)
