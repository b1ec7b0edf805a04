// The module frvonhold: its classes and the export FrvAnstextInstall, which the launcher calls
// with an announcement-text file (window, instance, command line, show).
#include "ferovan/registration.h"
#include "frvonhold_classes.h"
#include "onhold.h"

namespace frvonhold {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvonhold_classes.inc"
};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvonhold", "frvonhold.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvonhold

FEROVAN_MODULE_ENTRY_POINTS(frvonhold::g_module)

extern "C" __attribute__((visibility("protected"))) void FrvAnstextInstall(void* window, void*, char* command_line, int) {
  frvonhold::AnstextInstall(static_cast<platform::ui::Handle>(reinterpret_cast<uintptr_t>(window)), command_line);
}
