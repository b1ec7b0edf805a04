// The module frvfeatures: the folder of the system features, listed below every system's
// feature overview (RootFolders\AdtFolders).
#include "alm_folder.h"
#include "ferovan/registration.h"

namespace frvfeatures {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvfeatures_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvfeatures", "frvfeatures.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvfeatures

FEROVAN_MODULE_ENTRY_POINTS(frvfeatures::g_module)
