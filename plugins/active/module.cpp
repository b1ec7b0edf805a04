// The module frvactive: the root folder "Active features", listed below every system of
// interface version 8 or later under RootFolders; its sub-folders are made in process.
#include "active.h"
#include "ferovan/registration.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvactive_classes.inc"
};

Ferovan::CFrvModule g_module({"frvactive", "frvactive.dll", &frvactive::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
