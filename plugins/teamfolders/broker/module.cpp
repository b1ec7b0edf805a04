// The module frvbrokerteam: the folder of the broker teams below "Teams" (GrpFolders\\TeamFolders).
#include "ferovan/registration.h"
#include "kind.h"

namespace frvbrokerteam {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbrokerteam_classes.inc"
};

Ferovan::CFrvModule g_module({"frvbrokerteam", "frvbrokerteam.dll", &frvbrokerteam_resources, kClasses});

}  // namespace
}  // namespace frvbrokerteam

FEROVAN_MODULE_ENTRY_POINTS(frvbrokerteam::g_module)
