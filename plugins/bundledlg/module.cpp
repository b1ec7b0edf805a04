// The module frvbundledlg: its class table, entry points and registration.
#include "ferovan/registration.h"
#include "frvbundledlg/bndl_dialog.h"
#include "frvbundledlg/module.h"

namespace frvbundledlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbundledlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvbundledlg", "frvbundledlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvbundledlg

FEROVAN_MODULE_ENTRY_POINTS(frvbundledlg::g_module)
