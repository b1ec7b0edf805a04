// The H.323 domain wizard frvgkdomainassist: welcome, the domain page (name, control module,
// prefix, trunk kinds, checked by the system when it is left) and completion, whose Finish
// creates the domain; a system that cannot have domains gets the fatal-error page alone.
#pragma once

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvgkdomainassist {

inline constexpr int IDS_HEADER_TITLE = 120;
inline constexpr int IDS_HEADER_SUBTITLE = 121;
inline constexpr int IDS_CAPTION = 240;
inline constexpr int IDS_INPUT_CAPTION = 255;
inline constexpr int IDS_ERROR_CAPTION = 256;
inline constexpr int IDS_NO_MODULE = 257;
inline constexpr int IDS_BAD_PARAMETERS = 260;
inline constexpr int IDS_BAD_NAME = 261;
inline constexpr int IDS_BAD_PREFIX = 262;
inline constexpr int IDB_WATERMARK = 235;
inline constexpr int IDB_HEADER = 236;
inline constexpr int IDD_WELCOME = 243;
inline constexpr int IDD_DOMAIN = 245;
inline constexpr int IDD_COMPLETION = 244;
inline constexpr int IDD_FATAL = 203;
inline constexpr int IDC_NAME = 206, IDC_MODULE = 201, IDC_PREFIX = 229, IDC_TRUNK = 224, IDC_TL = 225,
                     IDC_CODEC_LABEL = 231, IDC_CODEC = 214, IDC_SIZE_LABEL = 232, IDC_SIZE = 215, IDC_VAD = 237,
                     IDC_OBLIG = 238;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateH323DomWizard(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvgkdomainassist
