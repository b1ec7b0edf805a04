// The module frvheadteamdlg: the top team dialog class, its entry points and registration.
#include "frvheadteamdlg_res.h"
#include "ferovan/registration.h"
#include "frvteamdlg/team_dialog.h"

namespace frvheadteamdlg {

// The one accessor that both the dialog class and g_module use, so the two draw on the same
// resources.
const platform::ui::ModuleResources& module_resources() { return frvheadteamdlg_resources(); }

class CTopTmDialog final : public frvteamdlg::TeamDialog<CTopTmDialog, Ferovan::IFrvTopTmDialog, Ferovan::IFrvTopTmDialog2> {
 public:
  static const platform::ui::ModuleResources& resources() { return module_resources(); }
  // The third value marks a top team: for it CTeamSheet loads no team call numbers, reads no hold
  // record and adds no numbers page.
  static frvteamdlg::TeamDialogKind kind() { return {VS_TEAMTYP_TOP, VS_TEAMTLNTYP_TOP, true}; }
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
  platform::com::HRESULT GetTeamInfo2(vs_teaminfoX_t** record) override { return ReadX(record); }
};

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvheadteamdlg_classes.inc"
};

// Takes the class table, so kClasses has to stand above it; the entry points below work on this
// object.
Ferovan::CFrvModule g_module({"frvheadteamdlg", "frvheadteamdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvheadteamdlg

FEROVAN_MODULE_ENTRY_POINTS(frvheadteamdlg::g_module)
