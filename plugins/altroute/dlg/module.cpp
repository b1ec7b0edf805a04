// The module frvaltroutedlg: its class table, entry points and registration.
#include "altroutedlg.h"
#include "ferovan/registration.h"

namespace frvaltroutedlg {

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvaltroutedlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvaltroutedlg", "frvaltroutedlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvaltroutedlg

FEROVAN_MODULE_ENTRY_POINTS(frvaltroutedlg::g_module)
