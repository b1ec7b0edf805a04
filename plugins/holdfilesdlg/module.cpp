// The module frvholdfilesdlg: the music-file dialog class.
#include "ferovan/registration.h"
#include "holdfiles.h"

namespace frvholdfilesdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvholdfilesdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvholdfilesdlg", "frvholdfilesdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvholdfilesdlg

FEROVAN_MODULE_ENTRY_POINTS(frvholdfilesdlg::g_module)
