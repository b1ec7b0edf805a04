// The module frvcentralnumsdlg: the central-number dialog class, which the central-number and
// numbering-plan folders create by class id.
#include "centralnumsdlg.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/registration.h"

namespace frvcentralnumsdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvcentralnumsdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvcentralnumsdlg", "frvcentralnumsdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvcentralnumsdlg

FEROVAN_MODULE_ENTRY_POINTS(frvcentralnumsdlg::g_module)
