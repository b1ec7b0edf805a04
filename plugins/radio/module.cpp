// The module frvradio: one creatable class, the DECT root, listed below every system under
// RootFolders as "DECT" (no version, Offline or Online value).
#include "ferovan/registration.h"
#include "radio.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvradio_classes.inc"
};

Ferovan::CFrvModule g_module({"frvradio", "frvradio.dll", &frvradio::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
