// The H.323 settings dialog frvgatekeeperdlg: the system-wide H.323 codec settings (codec, packet
// size, voice activity detection) on the General page of one sheet.
#pragma once

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvgatekeeperdlg {

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDD_GENERAL = 107;
inline constexpr int IDI_PAGE = 204;
inline constexpr int IDC_ICON = 229, IDC_INTRO = 233, IDC_CODEC = 239, IDC_SIZE = 240, IDC_VAD = 237, IDC_OBLIG = 236;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateH323Dialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvgatekeeperdlg
