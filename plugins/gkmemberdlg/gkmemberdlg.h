// The H.323 subscriber dialog frvgkmemberdlg: the sheet "Properties of H.323 subscriber" over one
// or several subscribers, whose General page edits number, key, barring and the monitoring of
// availability, checks the input with the system and writes each subscriber.
#pragma once

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvgkmemberdlg {

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_INPUT_CAPTION = 271;
inline constexpr int IDS_BAD_NUMBER = 273;
inline constexpr int IDS_BAD_KEY = 274;
inline constexpr int IDS_BAD_PARAMETERS = 275;
inline constexpr int IDS_KEY_FORMAT = 277;
inline constexpr int IDS_TTL = 278;
inline constexpr int IDD_GENERAL = 107;
inline constexpr int IDI_PAGE = 204;
inline constexpr int IDC_ICON = 229, IDC_INTRO = 233, IDC_PREFIX = 223, IDC_NUMBER = 224, IDC_BARRED = 231,
                     IDC_NAME = 206, IDC_KEY = 207, IDC_DOMAIN = 201, IDC_MONITOR = 236, IDC_MINUTES = 238;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateH323TlnDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvgkmemberdlg
