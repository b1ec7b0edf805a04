// The module frvsoftware: its class table, from which the entry points and the registration
// come. The software folder is listed below online systems under RootFolders; package files
// (".qys") are opened by it as a file type whose "install" verb starts the install wizard.
#include "ferovan/registration.h"
#include "software.h"

namespace frvsoftware {
namespace {

const Ferovan::ModuleClass kTable[] = {
#include "frvsoftware_classes.inc"
};

// The verb runs the module's own entry point through the launcher, the package as its argument.
const Ferovan::FileVerb kVerbs[] = {{"install", IDS_VERB_INSTALL, "ostiva-run frvsoftware FrvSwInstall \"%1\""},
                                    {"info"}};
const Ferovan::FileType kTypes[] = {
    {.extension = ".qys", .prog_id = "Tessavo.Software", .description = IDS_APP_TITLE, .icon = 1, .verbs = kVerbs}};

// The folder class also shows the page of a package file in the file's properties.
const Ferovan::RegistryRow kRows[] = {{.hive = platform::registry::Hive::ClassesRoot,
                                       .key = "Tessavo.Software\\shellex\\PropertySheetHandlers\\QYSPage",
                                       .text = "%clsid%",
                                       .remove_key = true}};

Ferovan::ModuleClass with_file_type(Ferovan::ModuleClass c) {
  c.file_types = kTypes;
  c.rows = kRows;
  return c;
}
const Ferovan::ModuleClass kClasses[] = {with_file_type(kTable[0])};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvsoftware", "frvsoftware.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvsoftware

FEROVAN_MODULE_ENTRY_POINTS(frvsoftware::g_module)

// The install entry points the verbs of package files name (window, instance, command line, show).
extern "C" __attribute__((visibility("protected"))) void FrvSwInstall(void* window, void*, char* command_line, int) {
  frvsoftware::InstallFromCommandLine(
      static_cast<platform::ui::Handle>(reinterpret_cast<uintptr_t>(window)), command_line);
}
extern "C" __attribute__((visibility("protected"))) void FrvSwInfo(void*, void*, char*, int) {}
