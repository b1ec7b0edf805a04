// The MSN table dialog frvnumberlistdlg {a3071424-06bd-11d3-ad86-00e02935d8c8}: the MSN table of
// one MSN trunk group on one page (203), entries added and changed in the entry dialog (109),
// and the differences written on Apply and OK (sets and deletions first, then creations).
#pragma once

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvnumberlistdlg {

// Strings.
inline constexpr int IDS_CAPTION = 106;
inline constexpr int IDS_NO_MSN = 107;
inline constexpr int IDS_COL_MSN = 154;
inline constexpr int IDS_COL_INTERNAL = 155;
inline constexpr int IDS_INVALID_DEST = 156;
inline constexpr int IDS_INFORMATION = 157;
inline constexpr int IDS_TABLE_FULL = 158;     // %1!u! the maximum
inline constexpr int IDS_NO_DEST = 159;
inline constexpr int IDS_DUPLICATE = 160;
inline constexpr int IDS_OTHER_TABLE = 161;
inline constexpr int IDS_REFUSED = 162;
// The table page and its controls.
inline constexpr int IDD_TABLE = 203;
inline constexpr int IDC_LIST = 204;
inline constexpr int IDC_ADD = 215;
inline constexpr int IDC_EDIT = 216;
inline constexpr int IDC_REMOVE = 218;
// The entry dialog and its controls.
inline constexpr int IDD_ENTRY = 109;
inline constexpr int IDC_MSN = 236;
inline constexpr int IDC_INTERNAL = 237;
inline constexpr int IDC_DEFAULT = 219;

const platform::ui::ModuleResources& module_resources();

// The decision of the entry dialog on the system's flag word: 0 to accept (unless a duplicate),
// else the message to show (IDS_INVALID_DEST, IDS_OTHER_TABLE, IDS_REFUSED).
int CheckAnswer(unsigned flags);

class CMsnTabelleDialog final : public platform::com::ComObject<CMsnTabelleDialog, Ferovan::IFrvMsnTabelleDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK after OK, and after Cancel when an Apply wrote; S_FALSE after Cancel; E_INVALIDARG
  // without a trunk group.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT SetBndlId(vs_id_t id) override;

 private:
  vs_id_t bndlid_{};
  bool set_ = false;
};

}  // namespace frvnumberlistdlg
