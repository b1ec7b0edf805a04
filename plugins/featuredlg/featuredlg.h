// The system-feature dialog frvfeaturedlg: a sheet of up to six pages, one per feature group,
// each a list of check boxes; OK and Apply write the changed feature records with one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvfeaturedlg {

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDD_FEATURES = 215;
inline constexpr int IDC_DISPLAY = 231;
inline constexpr int IDC_IMPORTANT = 221;
inline constexpr int IDC_ALL = 222;
inline constexpr int IDC_FEATURE_LIST = 320;
inline constexpr int IDS_COL_NO = 658;
inline constexpr int IDS_COL_NAME = 659;
inline constexpr int IDS_PAGE_FIRST = 660;  // captions of pages 0-5: 660, 661, 662, 664, 663, 665

const platform::ui::ModuleResources& module_resources();

// The page (0-5) a feature's number text belongs to: its integer part minus 1; -1 for none.
int PageOfNumber(const std::string& number);
// Whether page `page` shows feature `lm` (important only, or all but those the version lacks).
bool IsShown(int page, bool important_only, vs_lm_t lm, unsigned version);
// The number text of a feature (empty for none).
std::string NumberOf(vs_lm_t lm);

class CLmDialog final : public platform::com::ComObject<CLmDialog, Ferovan::IFrvLmDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK when the sheet closed with OK (or after Cancel when an Apply wrote), S_FALSE otherwise
  // and without a feature list.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT SetLmInfoList(const vs_lminfolist_t* features, uint8_t important_only, uint8_t trunk_only,
                                       uint16_t position, uint16_t start_page) override;

 private:
  std::vector<vs_lminfo_t> list_;
  bool has_list_ = false;
  bool important_ = false, trunk_only_ = false;
  uint16_t position_ = 0, start_page_ = 0;
};

}  // namespace frvfeaturedlg
