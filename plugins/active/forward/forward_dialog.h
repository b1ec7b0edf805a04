// The active-forwarding dialog frvactiveforwarddlg (class ActLmUmltgDialog): the four kinds of
// call forwarding of one or more active-feature objects, of any types, on one page (107).
#pragma once

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvactiveforwarddlg {

inline constexpr int IDS_INPUT_ERROR = 101;
inline constexpr int IDS_INVALID_VALUE = 102;
inline constexpr int IDS_CAPTION = 103;
inline constexpr int IDS_DIFFERENT_TYPES = 104;
inline constexpr int IDS_NOT_CONFIRMED = 105;  // "%1": the object's call number
inline constexpr int IDD_FORWARDING = 107;
inline constexpr int IDC_TYPE = 202;
inline constexpr int IDC_NUMBERS = 262;
// Per kind (immediately, no reply, on busy, immediately fixed): box, connection type, destination.
inline constexpr int IDC_BOX[4] = {249, 250, 251, 252};
inline constexpr int IDC_LIST[4] = {229, 230, 231, 232};
inline constexpr int IDC_DEST[4] = {221, 222, 223, 224};

class CActLmUmltgDialog final
    : public platform::com::ComObject<CActLmUmltgDialog, Ferovan::IFrvactiveforwarddlg> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // E_NOTIMPL: the dialog is shown for objects.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // E_FAIL for no objects; S_OK after OK or once a write succeeded, else S_FALSE (also when no
  // record could be read).
  platform::com::HRESULT DoModalForObjects(Ferovan::HWND owner, uint32_t count, const vs_aktlmid_t* objects,
                                           int32_t flag) override;
};

const platform::ui::ModuleResources& module_resources();
// The trace channel "frvactiveforwarddlg" (the failures of its service calls at level 1).
platform::TraceChannel trace_channel();

}  // namespace frvactiveforwarddlg
