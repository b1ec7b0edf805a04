// The subscriber dialog class TlnDialog {A3071349-06BD-11D3-AD86-00E02935D8C8}: other plug-ins
// create it by class id and show the subscriber sheet for terminals (kind 0: terminal ids) or
// keys (kind 1: key ids, turned into the ids of their terminals).
#pragma once

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"

namespace frvsubscriber {

class CTlnDialog final : public platform::com::ComObject<CTlnDialog, Ferovan::IFrvTlnDialog> {
 public:
  CTlnDialog();
  ~CTlnDialog() override;
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // E_NOTIMPL: the class is shown through ShowModal or ShowModeless.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // E_FAIL for count 0 (or no ids), a key that cannot be read, or a sheet without pages; S_OK
  // when the sheet ended with OK or after an Apply that wrote, else S_FALSE.
  platform::com::HRESULT ShowModal(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids, int32_t kind) override;
  // Shows the sheet and answers S_OK at once; the sheet keeps this object alive until it closes.
  platform::com::HRESULT ShowModeless(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids, int32_t kind) override;
  // The page the next show selects first (ignored when not below the page count).
  platform::com::HRESULT SetStartPage(int32_t index) override;

 private:
  platform::com::HRESULT Show(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids, int32_t kind, bool modeless);

  int32_t start_page_ = 0;
};

}  // namespace frvsubscriber
