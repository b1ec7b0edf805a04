// The module frvfeaturedlg: the system-feature dialog class, opened by the system-feature and
// external-line folders.
#include "featuredlg.h"
#include "ferovan/registration.h"

namespace frvfeaturedlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvfeaturedlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvfeaturedlg", "frvfeaturedlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvfeaturedlg

FEROVAN_MODULE_ENTRY_POINTS(frvfeaturedlg::g_module)
