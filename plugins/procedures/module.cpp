// The module frvprocedures: the folder "Procedures", listed below the feature overview of
// every system of interface version 2 on (RootFolders\AdtFolders).
#include "procedures.h"
#include "ferovan/registration.h"

namespace frvprocedures {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvprocedures_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvprocedures", "frvprocedures.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvprocedures

FEROVAN_MODULE_ENTRY_POINTS(frvprocedures::g_module)
