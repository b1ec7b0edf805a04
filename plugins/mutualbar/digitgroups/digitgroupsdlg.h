// The digit-evaluation-group dialog frvdigitgroupsdlg {a30713ab-06bd-11d3-ad86-00e02935d8c8}: for
// the internal numbers its caller hands over, the numbers under which each is reached from the
// exchange and over tie lines, edited in a grid and written on OK or Apply where they changed.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvdigitgroupsdlg {

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_INTERNAL = 102;
inline constexpr int IDS_EXCHANGE = 106;
inline constexpr int IDS_TIE_LINE = 107;
inline constexpr int IDS_INPUT_ERROR = 108;
inline constexpr int IDS_SPEED_DIAL = 109;
inline constexpr int IDD_NUMBERS = 107;
inline constexpr int IDC_GRID = 201;
inline constexpr int IDC_PAGE_ICON = 200;
inline constexpr int IDI_MODULE = 201;
inline constexpr int IDI_PAGE = 202;

// The number type of a speed-dial number.
inline constexpr unsigned kSpeedDialType = 0x40000;

const platform::ui::ModuleResources& module_resources();

// The key records are ordered by when written: the id's four bytes in storage order.
struct IdLess {
  bool operator()(const vs_id_t& a, const vs_id_t& b) const;
};

// The records as handed over (later: as last written) and as edited, and the rows' order.
class CZbgDlgData {
 public:
  explicit CZbgDlgData(const std::vector<vs_rnrzbginfo_t>& records);
  // Writes each field that differs from the stored one (internal 1, exchange 6, tie line 7),
  // one call each in a session of its own. A failure is shown and the next field is written;
  // only written fields become stored, so a failed one is written again by the next Apply. True
  // when nothing failed.
  bool Apply();

  std::map<vs_id_t, vs_rnrzbginfo_t, IdLess> stored, edited;
  std::vector<vs_id_t> order;
};

class CZbgInfoGrid final : public platform::ui::Grid {
 public:
  CZbgInfoGrid(platform::ui::PropertyPage& page, CZbgDlgData& data) : page_(page), data_(data) {}
  void SetDigits(unsigned digits) { digits_ = digits; }
  void FillRows();
  void StoreRows();

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;

 private:
  platform::ui::PropertyPage& page_;
  CZbgDlgData& data_;
  unsigned digits_ = 4;
};

class CZbgDialog final : public platform::com::ComObject<CZbgDialog, Ferovan::IFrvZbgDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
  platform::com::HRESULT DoModal(Ferovan::HWND) override { return platform::com::S_OK; }
  // Shows the sheet for the records (the array stays the caller's). S_OK after an OK whose writes
  // succeeded and after a Cancel that followed an Apply that wrote; S_FALSE otherwise.
  platform::com::HRESULT EditGroups(Ferovan::HWND owner, uint32_t count, const vs_rnrzbginfo_t* records) override;
};

}  // namespace frvdigitgroupsdlg
