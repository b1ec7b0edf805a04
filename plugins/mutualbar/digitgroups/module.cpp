// The module frvdigitgroupsdlg: its class table, entry points and registration.
#include "digitgroupsdlg.h"
#include "ferovan/registration.h"

namespace frvdigitgroupsdlg {
namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvdigitgroupsdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvdigitgroupsdlg", "frvdigitgroupsdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvdigitgroupsdlg

FEROVAN_MODULE_ENTRY_POINTS(frvdigitgroupsdlg::g_module)
