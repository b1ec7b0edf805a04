// The trunk-group dialog class FrvBndlDialog {a3071358-06bd-11d3-ad86-00e02935d8c8}: folders
// create it by class id, hand it a trunk group's id, show its property sheet and read back the
// trunk-group record.
#pragma once

#include <memory>

#include "ferovan/dialog_classes.h"
#include "frvbundledlg/sheet.h"
#include "platform/com/unknown.h"

namespace frvbundledlg {

class CBndlDialog final : public platform::com::ComObject<CBndlDialog, Ferovan::IFrvBndlDialog> {
 public:
  CBndlDialog();
  ~CBndlDialog() override;
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // E_INVALIDARG without an id; S_OK after OK, and after a Cancel that followed a successful
  // write; E_FAIL when the last write failed; S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND parent) override;
  platform::com::HRESULT SetBndlId(vs_id_t id) override;
  // The first 112, 144 or all 168 bytes of the sheet's current record in task memory (a null
  // block when it cannot be allocated, or before DoModal).
  platform::com::HRESULT GetBndlInfo(vs_bndlinfo_t** record) override;
  platform::com::HRESULT GetBndlInfo2(vs_bndlinfo2_t** record) override;
  platform::com::HRESULT GetBndlInfoX(vs_bndlinfoX_t** record) override;

  CBndlSheet* Sheet() const { return sheet_.get(); }

 private:
  template <class T>
  platform::com::HRESULT Copy(T** out);

  vs_id_t id_{};
  std::unique_ptr<CBndlSheet> sheet_;
};

}  // namespace frvbundledlg
