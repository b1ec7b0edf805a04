// The module frvheadteam: the folder of the top teams below "Teams" (GrpFolders\\TeamFolders).
#include "ferovan/registration.h"
#include "kind.h"

namespace frvheadteam {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvheadteam_classes.inc"
};

Ferovan::CFrvModule g_module({"frvheadteam", "frvheadteam.dll", &frvheadteam_resources, kClasses});

}  // namespace
}  // namespace frvheadteam

FEROVAN_MODULE_ENTRY_POINTS(frvheadteam::g_module)
