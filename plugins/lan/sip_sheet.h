// The SIP telephone sheet of the IP-hardware folder's Properties command.
#pragma once

#include <optional>

#include "lan.h"
#include "ui/types.h"

namespace frvlan {

inline constexpr int IDS_SIP_INVALID_MAC = 8;
inline constexpr int IDS_SIP_CAPTION = 12;
inline constexpr int IDS_SIP_INVALID_CHAR = 17;
inline constexpr int IDS_SIP_UNDEFINED = 11;
inline constexpr int IDD_SIP_GENERAL = 8;
inline constexpr int IDD_SIP_LINES = 9;
inline constexpr int IDD_SIP_SETTINGS = 10;
inline constexpr int IDC_SIP_RINGTONE = 104;
inline constexpr int IDC_SIP_TIMEFORMAT = 105;
inline constexpr int IDC_SIP_DATEFORMAT = 106;
inline constexpr int IDC_SIP_TIMEZONE = 107;
inline constexpr int IDC_SIP_DST = 108;
inline constexpr int IDC_SIP_LANGUAGE = 132;
inline constexpr int IDC_SIP_TONESET = 133;
inline constexpr int IDC_SIP_TEMPLATE = 102;
inline constexpr int IDC_SIP_KEYMODULE = 103;
inline constexpr int IDC_SIP_TYPE = 112;
inline constexpr int IDC_SIP_MAC = 115;
inline constexpr int IDC_SIP_NAME = 118;
inline constexpr int IDC_SIP_CURRENT = 119;
inline constexpr int IDC_SIP_NETMASK = 120;
inline constexpr int IDC_SIP_GATEWAY = 121;
inline constexpr int IDC_SIP_IDENT = 131;
inline constexpr int IDC_SIP_WEB = 134;
inline constexpr int IDC_SIP_FIXED = 136;
inline constexpr int IDC_SIP_ADDRESS = 137;
inline constexpr int IDC_SIP_ADDRESS_LABEL = 138;

// Shows the sheet over `record`; the record the server returned after OK (or after an Apply
// that wrote, when the sheet was cancelled), else nothing.
std::optional<IphwRecord> RunSipPhoneSheet(platform::ui::Handle owner, const IphwRecord& record);

}  // namespace frvlan
