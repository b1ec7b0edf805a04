// The module frvrowteamdlg: the row team dialog class, its entry points and registration.
#include "frvrowteamdlg_res.h"
#include "ferovan/registration.h"
#include "frvteamdlg/team_dialog.h"

namespace frvrowteamdlg {

const platform::ui::ModuleResources& module_resources() { return frvrowteamdlg_resources(); }

class CReihenTmDialog final : public frvteamdlg::TeamDialog<CReihenTmDialog, Ferovan::IFrvReihenTmDialog, Ferovan::IFrvReihenTmDialog2> {
 public:
  static const platform::ui::ModuleResources& resources() { return module_resources(); }
  static frvteamdlg::TeamDialogKind kind() { return {VS_TEAMTYP_REIHE, VS_TEAMTLNTYP_REIHE, false}; }
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
  platform::com::HRESULT GetTeamInfoX(vs_teaminfoX_t** record) override { return ReadX(record); }
};

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvrowteamdlg_classes.inc"
};

Ferovan::CFrvModule g_module({"frvrowteamdlg", "frvrowteamdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvrowteamdlg

FEROVAN_MODULE_ENTRY_POINTS(frvrowteamdlg::g_module)
