// The module frvkeypads: the attendant-keypad folder, listed below every system under
// AdtFolders.
#include "ferovan/registration.h"
#include "keypads.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvkeypads_classes.inc"
};

const bool g_trace_registered = (frvkeypads::trace_channel(), true);

Ferovan::CFrvModule g_module({"frvkeypads", "frvkeypads.dll", &frvkeypads::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
