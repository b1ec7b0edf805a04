// The multiple-line-key dialog frvmultikeysdlg {a3071412-06bd-11d3-ad86-00e02935d8c8}: one group
// of multiple-line keys on one page (114): the master key, the kind of multiple line (editable),
// the master key's terminal and the terminals of the further keys, which can be removed for a
// group outside teams. Apply and OK unset the removed keys and write a changed kind.
#pragma once

#include <telvoidl/telvo.h>

#include <vector>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvmultikeysdlg {

inline constexpr int IDS_CAPTION = 101, IDS_COL_NUMBER = 110, IDS_COL_NAME = 111, IDS_COL_TYPE = 112;
inline constexpr int IDD_PAGE = 114;
inline constexpr int IDC_REMOVE = 115, IDC_TYPE = 118, IDC_MASTER = 119, IDC_TERMINAL = 120, IDC_KEYTYPE = 121,
                     IDC_KEYS = 125, IDC_ICON = 126, IDC_HEADER = 127;

const platform::ui::ModuleResources& module_resources();

class CMfsDialog final : public platform::com::ComObject<CMfsDialog, Ferovan::IFrvmultikeysdlg> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK after OK once everything is written, and after Cancel when an Apply wrote; S_FALSE
  // otherwise. A failed write keeps the sheet open.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // Copies the record and its key list.
  platform::com::HRESULT SetMfsInfo(const vs_mfsinfo_t* record) override;
  // A task-memory copy of the record (its key list pointing into the dialog's copy).
  platform::com::HRESULT GetMfsInfo(vs_mfsinfo_t** record) override;

 private:
  vs_mfsinfo_t info_{};
  std::vector<vs_mfsta_t> keys_;
};

}  // namespace frvmultikeysdlg
