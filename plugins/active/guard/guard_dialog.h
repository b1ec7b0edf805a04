// The active-protection dialog frvactiveguarddlg (class ActLmSchutzDialog): the protection and
// special functions of one or more active-feature objects of one type, on one page (104).
#pragma once

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvactiveguarddlg {

inline constexpr int IDS_INPUT_ERROR = 101;
inline constexpr int IDS_INVALID_VALUE = 102;
inline constexpr int IDS_CAPTION = 103;
inline constexpr int IDS_SAME_TYPE = 104;
inline constexpr int IDD_PROTECTION = 104;
inline constexpr int IDC_TYPE = 202;
inline constexpr int IDC_NUMBERS = 262;
inline constexpr int IDC_CALL_PROTECTION = 253, IDC_CALL_PROTECTION_TYPE = 229, IDC_CALL_PROTECTION_LABEL = 205;
inline constexpr int IDC_WAITING = 250, IDC_INTRUSION = 251, IDC_RESTRICTED = 252, IDC_INTERCOM = 254;
inline constexpr int IDC_HOTLINE = 255, IDC_HOTLINE_MODE = 230, IDC_HOTLINE_DEST = 221, IDC_HOTLINE_MODE_LABEL = 204,
                     IDC_HOTLINE_DEST_LABEL = 203;
inline constexpr int IDC_ROOM = 256, IDC_SUBSCRIBER_PW = 257, IDC_SYSTEM_PW = 258;
inline constexpr int IDC_RECORDING = 259, IDC_RECORDING_TARGET = 222, IDC_RECORDING_LABEL = 206;

class CActLmSchutzDialog final
    : public platform::com::ComObject<CActLmSchutzDialog, Ferovan::IFrvactiveguarddlg> {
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
// The trace channel "frvactiveguarddlg" (the failures of its service calls at level 1).
platform::TraceChannel trace_channel();

}  // namespace frvactiveguarddlg
