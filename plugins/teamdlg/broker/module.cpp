// The module frvbrokerteamdlg: the broker team dialog class, its entry points and registration.
#include "frvbrokerteamdlg_res.h"
#include "ferovan/registration.h"
#include "frvteamdlg/team_dialog.h"

namespace frvbrokerteamdlg {

// The dialog class and the module registration both take their resources from here.
const platform::ui::ModuleResources& module_resources() { return frvbrokerteamdlg_resources(); }

// The base template reaches resources() and kind() through Self, so both must stay public static
// members.
class CMaklerTmDialog final : public frvteamdlg::TeamDialog<CMaklerTmDialog, Ferovan::IFrvMaklerTmDialog, Ferovan::IFrvMaklerTmDialog2> {
 public:
  static const platform::ui::ModuleResources& resources() { return module_resources(); }
  // The initialisers set team, member and top; boss keeps its default false, so the sheet is the
  // ordinary one with a numbers page.
  static frvteamdlg::TeamDialogKind kind() { return {VS_TEAMTYP_MAKLER, VS_TEAMTLNTYP_MAKLER, false}; }
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
  platform::com::HRESULT GetTeamInfoX(vs_teaminfoX_t** record) override { return ReadX(record); }
};

namespace {

const Ferovan::ModuleClass kClasses[] = {
#include "frvbrokerteamdlg_classes.inc"
};

// kClasses has to stand above g_module, whose constructor receives it.
Ferovan::CFrvModule g_module({"frvbrokerteamdlg", "frvbrokerteamdlg.dll", &module_resources, kClasses});

}  // namespace
}  // namespace frvbrokerteamdlg

FEROVAN_MODULE_ENTRY_POINTS(frvbrokerteamdlg::g_module)
