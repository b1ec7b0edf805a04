// The IP-device dialog frvnetdevdlg: the sheet "Properties of IP hardware" over one, several or
// a new IP hardware object, with its General and IP pages. Every object is bound to the service
// in the widest record and written back only when it changed; a new object is created by the
// first apply.
#pragma once

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvnetdevdlg {

using platform::com::HRESULT;

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_MAC_VARIOUS = 102;
inline constexpr int IDS_MAC = 103;
inline constexpr int IDS_NAME = 104;
inline constexpr int IDS_NAME_VARIOUS = 105;
inline constexpr int IDS_TYPE_VARIOUS = 106;
inline constexpr int IDS_TYPE = 107;
inline constexpr int IDS_IP_INTERNAL_VARIOUS = 108;
inline constexpr int IDS_IP_INTERNAL = 109;
inline constexpr int IDS_CONNECTION = 110;
inline constexpr int IDS_CONNECTION_VARIOUS = 111;
inline constexpr int IDS_CURRENT = 112;
inline constexpr int IDS_CURRENT_SEVERAL = 113;
inline constexpr int IDS_IP = 114;
inline constexpr int IDS_IP_DIFFERENT = 115;
inline constexpr int IDS_INVALID_MAC = 116;
inline constexpr int IDS_CHOOSE_CONNECTION = 117;
inline constexpr int IDS_NO_CONNECTION = 118;
inline constexpr int IDD_GENERAL = 107;
inline constexpr int IDD_IP = 108;
inline constexpr int IDI_PAGE = 204;
// General page
inline constexpr int IDC_NAME_LABEL = 216;
inline constexpr int IDC_NAME = 206;
inline constexpr int IDC_IDENT_LABEL = 219;
inline constexpr int IDC_IDENT = 208;
inline constexpr int IDC_TYPE_LABEL = 217;
inline constexpr int IDC_TYPE = 202;
inline constexpr int IDC_NUMBER_LABEL = 218;
inline constexpr int IDC_NUMBER = 207;
// IP page
inline constexpr int IDC_MAC_LABEL = 218;
inline constexpr int IDC_MAC = 203;
inline constexpr int IDC_IP_LABEL = 219;
inline constexpr int IDC_IP = 204;
inline constexpr int IDC_INTERNAL = 209;
inline constexpr int IDC_FIXED = 208;
inline constexpr int IDC_CURRENT_LABEL = 221;
inline constexpr int IDC_CURRENT = 205;
inline constexpr int IDC_CONNECTION_LABEL = 220;
inline constexpr int IDC_CONNECTION = 207;

const platform::ui::ModuleResources& module_resources();

HRESULT CreateIphwDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvnetdevdlg
