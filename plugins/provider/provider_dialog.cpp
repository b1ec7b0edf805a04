// The provider dialog class FrvSipProviderDialog: other plug-ins show the property sheet of one
// SIP provider by its id.
#include "accounts.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "sheets.h"
#include "ui/resources.h"

namespace frvprovider {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

class CProviderDialog final : public com::ComObject<CProviderDialog, Ferovan::IFrvSipProviderDialog> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvSipProviderDialog>(this), com::qi_entry<Ferovan::IFrvDialog>(this)},
                          riid, ppv);
  }

  HRESULT SetProviderId(vs_id_t id) override {
    provider_ = frvtools::id_value(id);
    return com::S_OK;
  }

  // The provider's record is read afresh for every showing. S_OK when the sheet stored
  // something (OK, or Cancel after an Apply that wrote), S_FALSE otherwise.
  HRESULT DoModal(Ferovan::HWND owner) override {
    return Ferovan::RunDialog(module_resources(), [&] {
      ProviderRecord record = ReadProviderRecord(provider_);
      if (!ShowProviderSheet(owner, record)) return com::S_FALSE;
      SipUpdateProvider(record);
      return com::S_OK;
    }, {.shown = true, .owner = owner});
  }

 private:
  uint32_t provider_ = 0;
};

}  // namespace

HRESULT CreateProviderDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CProviderDialog::create_instance(nullptr, riid, ppv);
}

}  // namespace frvprovider
