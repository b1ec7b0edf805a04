// The module frvserviceparams: the service-parameter folder, listed below every system's
// feature overview (RootFolders\AdtFolders).
#include "ferovan/registration.h"
#include "serviceparams.h"

namespace frvserviceparams {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvserviceparams_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvserviceparams", "frvserviceparams.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvserviceparams

FEROVAN_MODULE_ENTRY_POINTS(frvserviceparams::g_module)
