// The module frvdidbardlg: its class table, entry points and registration.
#include "didbardlg.h"
#include "ferovan/registration.h"

namespace frvdidbardlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvdidbardlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvdidbardlg", "frvdidbardlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvdidbardlg

FEROVAN_MODULE_ENTRY_POINTS(frvdidbardlg::g_module)
