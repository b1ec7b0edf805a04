// The module frvcardfiles: the folder of the telephone system's own file system.
#include "cardfiles.h"
#include "ferovan/registration.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcardfiles_classes.inc"
};

// The change switch is read from the user's settings when the module loads and written back
// when it unloads (the item cache goes with the module's own statics).
struct ChangeSwitchLifetime {
  ChangeSwitchLifetime() { frvcardfiles::EfsLoadChangesSwitch(); }
  ~ChangeSwitchLifetime() { frvcardfiles::EfsSaveChangesSwitch(); }
};
ChangeSwitchLifetime g_switch;

Ferovan::CFrvModule g_module({"frvcardfiles", "frvcardfiles.dll", &frvcardfiles::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
