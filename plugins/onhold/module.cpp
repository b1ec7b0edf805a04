// The module frvonhold: its two folder classes under AdtFolders (exactly one listed for a system
// by their version values), the file type ".726", and the export FrvAnstextInstall, which the
// launcher calls with an announcement-text file (window, instance, command line, show).
#include "ferovan/registration.h"
#include "frvonhold_classes.h"
#include "music.h"

namespace frvonhold {
namespace {

const Ferovan::ModuleClass kTable[] = {
#include "frvonhold_classes.inc"
};

// ".726" files (G.726 music and announcement texts) get a name and no verbs.
const Ferovan::FileType kTypes[] = {{.extension = ".726", .prog_id = "Tessavo.Music", .description = IDS_726_TYPE}};

Ferovan::ModuleClass with_file_types(Ferovan::ModuleClass c) {
  c.file_types = kTypes;
  return c;
}
const Ferovan::ModuleClass kClasses[] = {kTable[0], with_file_types(kTable[1])};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvonhold", "frvonhold.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvonhold

FEROVAN_MODULE_ENTRY_POINTS(frvonhold::g_module)

extern "C" __attribute__((visibility("protected"))) void FrvAnstextInstall(void* window, void*, char* command_line, int) {
  frvonhold::AnstextInstall(static_cast<platform::ui::Handle>(reinterpret_cast<uintptr_t>(window)), command_line);
}
