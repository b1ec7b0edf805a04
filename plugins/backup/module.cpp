// The module frvbackup: its class table, from which the entry points and the registration come.
// The backup folder is listed below online systems under RootFolders; backup files (".qyb") open
// as an offline system, show their page in their properties, and their "install" verb starts the
// upload wizard. The backup wizard class is opened by class id from the system's commands.
#include "backup.h"
#include "ferovan/registration.h"

namespace frvbackup {
namespace {

const Ferovan::ModuleClass kTable[] = {
#include "frvbackup_classes.inc"
};

// The verb runs the module's own entry point through the launcher, the file as its argument.
const Ferovan::FileVerb kVerbs[] = {{"install", IDS_VERB_INSTALL, "ostiva-run frvbackup FrvBackupInstall \"%1\""}};
const Ferovan::FileType kTypes[] = {
    {.extension = ".qyb", .prog_id = "Tessavo.Backup", .description = IDS_FILE_TYPE, .icon = 1, .verbs = kVerbs}};

// A backup file opens as an offline system (the system folder class of the root of systems); the
// folder class also shows the page of a backup file in the file's properties.
const Ferovan::RegistryRow kRows[] = {
    {.hive = platform::registry::Hive::ClassesRoot, .key = "Tessavo.Backup\\CLSID",
     .text = "{A3071440-06BD-11D3-AD86-00E02935D8C8}", .remove_key = true},
    {.hive = platform::registry::Hive::ClassesRoot, .key = "Tessavo.Backup\\shellex\\PropertySheetHandlers\\QYBPage",
     .text = "%clsid%", .remove_key = true}};

Ferovan::ModuleClass with_file_type(Ferovan::ModuleClass c) {
  c.file_types = kTypes;
  c.rows = kRows;
  return c;
}
const Ferovan::ModuleClass kClasses[] = {with_file_type(kTable[0]), kTable[1]};

const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvbackup", "frvbackup.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvbackup

FEROVAN_MODULE_ENTRY_POINTS(frvbackup::g_module)

// The install entry points the verb of backup files names (window, instance, command line, show).
extern "C" __attribute__((visibility("protected"))) void FrvBackupInstall(void* window, void*, char* command_line, int) {
  frvbackup::InstallFromCommandLine(static_cast<platform::ui::Handle>(reinterpret_cast<uintptr_t>(window)),
                                    command_line);
}
extern "C" __attribute__((visibility("protected"))) void FrvBackupImport(void*, void*, char*, int) {}
