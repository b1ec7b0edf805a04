// The module frvwakeup: its class table, from which the entry points and the registration come.
// The wake-up root folder is listed below every system under RootFolders\AdtFolders; its
// output-interface folder is made by the root in process. The folder class also shows the page
// of a data file (".qyd") in the file's properties; ".726" files get a name only.
#include "ferovan/registration.h"
#include "folders.h"
#include "wakeup.h"

namespace frvwakeup {
namespace {

const Ferovan::ModuleClass kTable[] = {
#include "frvwakeup_classes.inc"
};

const Ferovan::FileType kTypes[] = {
    {.extension = ".726", .prog_id = "Tessavo.Music", .description = IDS_726_TYPE},
    {.extension = ".qyd", .prog_id = "Tessavo.Data", .description = IDS_QYD_TYPE, .icon = 7}};

const Ferovan::RegistryRow kRows[] = {{.hive = platform::registry::Hive::ClassesRoot,
                                       .key = "Tessavo.Data\\shellex\\PropertySheetHandlers\\QYDPage",
                                       .text = "%clsid%",
                                       .remove_key = true}};

Ferovan::ModuleClass with_file_types(Ferovan::ModuleClass c) {
  c.file_types = kTypes;
  c.rows = kRows;
  return c;
}
const Ferovan::ModuleClass kClasses[] = {with_file_types(kTable[0])};

// The trace channel is registered when the module is loaded.
const bool g_trace_registered = (trace_channel(), true);

Ferovan::CFrvModule g_module({"frvwakeup", "frvwakeup.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvwakeup

FEROVAN_MODULE_ENTRY_POINTS(frvwakeup::g_module)
