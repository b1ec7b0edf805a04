// The active-calls dialog frvactivecallsdlg (class ActLmAnrufeDialog): the call-handling features
// of one or more active-feature objects of one type (page 107) and, for a single key or MSN in
// hunt groups, whether it is switched out of each of them (page 109).
#pragma once

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvactivecallsdlg {

inline constexpr int IDS_INPUT_ERROR = 101;
inline constexpr int IDS_INVALID_VALUE = 102;
inline constexpr int IDS_CAPTION = 103;
inline constexpr int IDS_CALLS = 104;
inline constexpr int IDS_EXTENSION_GROUP = 105;
inline constexpr int IDS_COL_GROUP_NUMBER = 106;
inline constexpr int IDS_SAME_TYPE = 107;
inline constexpr int IDS_COL_NAME = 108;
inline constexpr int IDD_CALLS = 107;
inline constexpr int IDD_GROUPS = 109;
inline constexpr int IDC_TYPE = 202;
inline constexpr int IDC_NUMBERS = 262;
inline constexpr int IDC_TEAM = 248, IDC_SECRETARY = 251, IDC_SECRETARY_LABEL = 204, IDC_SECRETARY_NUMBER = 222,
                     IDC_SECRETARY_OFF = 252, IDC_NO_RINGER = 249, IDC_PICKUP = 250, IDC_PICKUP_TYPE = 283,
                     IDC_PICKUP_SIGNAL = 253, IDC_PICKUP_SIGNAL_TYPE = 284, IDC_CLIP = 254;
inline constexpr int IDC_INCLUDE_ALL = 281, IDC_EXCLUDE_ALL = 282, IDC_GROUPS = 234, IDC_NOTE = 205;

class CActLmAnrufeDialog final
    : public platform::com::ComObject<CActLmAnrufeDialog, Ferovan::IFrvactivecallsdlg> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // E_NOTIMPL: the dialog is shown for objects.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // E_FAIL for no objects; S_FALSE for objects of different types (after a message) or when no
  // record could be read; S_OK after OK or once a write succeeded, else S_FALSE.
  platform::com::HRESULT DoModalForObjects(Ferovan::HWND owner, uint32_t count, const vs_aktlmid_t* objects,
                                           int32_t flag) override;
};

const platform::ui::ModuleResources& module_resources();
// The trace channel "frvactivecallsdlg" (errors and the sheet's start-up at level 1).
platform::TraceChannel trace_channel();

}  // namespace frvactivecallsdlg
