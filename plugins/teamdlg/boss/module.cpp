// The module frvbossteamdlg: the manager/secretary team dialog class, its entry points and
// registration.
#include "frvbossteamdlg_res.h"
#include "ferovan/registration.h"
#include "frvteamdlg/team_dialog.h"

namespace frvbossteamdlg {

const platform::ui::ModuleResources& module_resources() { return frvbossteamdlg_resources(); }

// The class passes itself to the base template, which lets the base reach the static functions
// below without virtual calls.
class CChefSekTmDialog final
    : public frvteamdlg::TeamDialog<CChefSekTmDialog, Ferovan::IFrvChefSekTmDialog, Ferovan::IFrvChefSekTmDialog2> {
 public:
  static const platform::ui::ModuleResources& resources() { return module_resources(); }
  // Fixes this dialog to the manager/secretary team type, with the manager as member type.
  static frvteamdlg::TeamDialogKind kind() { return {VS_TEAMTYP_CHEFSEK, VS_TEAMTLNTYP_CHEF, false, true}; }
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
  platform::com::HRESULT GetTeamInfo2(vs_teaminfoX_t** record) override { return ReadX(record); }
};

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbossteamdlg_classes.inc"
};

// Objects in one file are initialised in the order of their definitions, so kClasses has to stay
// above the module object that receives it.
Ferovan::CFrvModule g_module({"frvbossteamdlg", "frvbossteamdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvbossteamdlg

FEROVAN_MODULE_ENTRY_POINTS(frvbossteamdlg::g_module)
