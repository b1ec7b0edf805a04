// The module frvmutualbardlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "mutualbardlg.h"

namespace frvmutualbardlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvmutualbardlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvmutualbardlg", "frvmutualbardlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvmutualbardlg

FEROVAN_MODULE_ENTRY_POINTS(frvmutualbardlg::g_module)
