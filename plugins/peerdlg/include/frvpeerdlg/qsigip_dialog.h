// The Q.SIG-over-IP dialog class FrvQsigipDialog {a307140b-06bd-11d3-ad86-00e02935d8c8}: the
// external-line and numbering-plan folders create it by class id, hand it the connections (as
// records of any of the three layouts, or by id) and show the property sheet.
#pragma once

#include <memory>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "frvpeerdlg/sheet.h"
#include "platform/com/unknown.h"

namespace frvpeerdlg {

class CQsigipDialog final : public platform::com::ComObject<CQsigipDialog, Ferovan::IFrvQsigipDialog2> {
 public:
  CQsigipDialog();
  ~CQsigipDialog() override;
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK after OK, or after a Cancel that followed a successful write; S_FALSE otherwise; the
  // reported error when the sheet cannot be made.
  platform::com::HRESULT DoModal(Ferovan::HWND parent) override;
  platform::com::HRESULT SetSite(platform::com::IUnknown* site) override;
  platform::com::HRESULT SetData(const vs_qsigipinfo_t* records, Ferovan::LPCITEMIDLIST const* items, uint32_t count) override;
  platform::com::HRESULT GetData(vs_qsigipinfo_t** records, uint32_t* count) override;
  platform::com::HRESULT SetData2(const vs_qsigipinfo2_t* records, Ferovan::LPCITEMIDLIST const* items, uint32_t count) override;
  platform::com::HRESULT SetIds(const vs_id_t* ids, int32_t count) override;
  platform::com::HRESULT GetData2(vs_qsigipinfo2_t** records, uint32_t* count) override;
  platform::com::HRESULT SetData3(const vs_qsigipinfo3_t* records, Ferovan::LPCITEMIDLIST const* items, uint32_t count) override;

  const QsigipLists& Lists() const { return lists_; }

 private:
  // Switch texts (interface 10 on) and the only entry's occupancy codes; a service error is
  // shown and returned.
  platform::com::HRESULT ReadCompanions(bool switches);
  const std::vector<QsigipEntry>& Current() const;

  platform::com::ComPtr<platform::com::IUnknown> site_;
  QsigipLists lists_;
  std::unique_ptr<CQsigipSheet> sheet_;
};

}  // namespace frvpeerdlg
