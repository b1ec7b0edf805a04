// The H.323 domain dialog frvgkdomaindlg: the sheet "Properties of H.323 domain" over one or
// several domains, whose General page edits name, prefix, trunk kinds and barring, checks the
// input with the system and writes each domain.
#pragma once

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvgkdomaindlg {

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_NO_MODULE = 248;
inline constexpr int IDS_ERROR_CAPTION = 249;
inline constexpr int IDS_INPUT_CAPTION = 271;
inline constexpr int IDS_BAD_PARAMETERS = 273;
inline constexpr int IDS_BAD_NAME = 274;
inline constexpr int IDS_BAD_PREFIX = 275;
inline constexpr int IDD_GENERAL = 107;
inline constexpr int IDI_PAGE = 115;
inline constexpr int IDI_NOTE = 116;
inline constexpr int IDC_ICON = 229, IDC_NOTE_ICON = 230, IDC_INTRO = 233, IDC_NAME = 206, IDC_MODULE = 201,
                     IDC_PREFIX = 223, IDC_PSTN = 224, IDC_TL = 225, IDC_BARRED = 231, IDC_ALL = 235,
                     IDC_EXTERN = 236, IDC_CODEC_LABEL = 239, IDC_CODEC = 214, IDC_SIZE_LABEL = 240,
                     IDC_SIZE = 215, IDC_VAD = 237, IDC_OBLIG = 238;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateH323DomDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvgkdomaindlg
