// The module frvgeneraldata: the general-data folder, listed below every system under RootFolders.
#include "ferovan/registration.h"
#include "generaldata.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvgeneraldata_classes.inc"
};

const bool g_trace_registered = (frvgeneraldata::trace_channel(), true);

Ferovan::CFrvModule g_module({"frvgeneraldata", "frvgeneraldata.dll", &frvgeneraldata::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
