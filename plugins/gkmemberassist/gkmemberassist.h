// The H.323 subscriber wizard frvgkmemberassist: welcome, the subscriber page on which any
// number of new subscribers of one domain are collected (each proposed and checked by the
// system), and completion, whose Finish creates them; a full domain or a system that cannot be
// read gets the fatal-error page alone.
#pragma once

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvgkmemberassist {

inline constexpr int IDS_HEADER_TITLE = 120;
inline constexpr int IDS_HEADER_SUBTITLE = 121;
inline constexpr int IDS_CAPTION = 240;
inline constexpr int IDS_INPUT_CAPTION = 255;
inline constexpr int IDS_ERROR_CAPTION = 256;
inline constexpr int IDS_NO_PROPOSAL = 260;
inline constexpr int IDS_COL_NUMBER = 262, IDS_COL_DOMAIN = 264, IDS_COL_BARRED = 265, IDS_COL_KEY = 266;
inline constexpr int IDS_REMOVE_CAPTION = 267, IDS_REMOVE = 268;
inline constexpr int IDS_BAD_NUMBER = 269, IDS_BAD_KEY = 270, IDS_BAD_PARAMETERS = 271;
inline constexpr int IDS_NUMBER_LISTED = 272, IDS_KEY_LISTED = 273, IDS_EMPTY_LIST = 274, IDS_KEY_FORMAT = 275;
inline constexpr int IDS_TTL = 276, IDS_DOMAIN_FULL = 277;
inline constexpr int IDB_WATERMARK = 235;
inline constexpr int IDB_HEADER = 236;
inline constexpr int IDD_WELCOME = 243;
inline constexpr int IDD_SUBSCRIBERS = 245;
inline constexpr int IDD_COMPLETION = 244;
inline constexpr int IDD_FATAL = 203;
inline constexpr int IDC_PREFIX = 229, IDC_NUMBER = 208, IDC_BARRED = 231, IDC_NEW = 232, IDC_NAME = 206, IDC_KEY = 209,
                     IDC_DOMAIN = 201, IDC_ADD = 233, IDC_MONITOR = 236, IDC_MINUTES = 238, IDC_LIST = 234,
                     IDC_REMOVE = 237;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateH323TlnWizard(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvgkmemberassist
