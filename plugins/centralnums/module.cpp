// The module frvcentralnums: the folder "Central call numbers", listed below every system's
// feature overview (RootFolders\AdtFolders).
#include "centralnums.h"
#include "ferovan/registration.h"
#include "folder.h"

namespace frvcentralnums {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcentralnums_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvcentralnums", "frvcentralnums.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvcentralnums

FEROVAN_MODULE_ENTRY_POINTS(frvcentralnums::g_module)
