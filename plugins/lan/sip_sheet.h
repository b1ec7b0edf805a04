// The SIP telephone sheet of the IP-hardware folder's Properties command, and the SIP telephone
// wizard of its background menu.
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

// The wizard's strings, pages, pictures and controls.
inline constexpr int IDS_SIPWIZ_TYPE_TITLE = 2;
inline constexpr int IDS_SIPWIZ_TYPE_SUBTITLE = 3;
inline constexpr int IDS_SIPWIZ_TEMPLATE_TITLE = 4;
inline constexpr int IDS_SIPWIZ_TEMPLATE_SUBTITLE = 5;
inline constexpr int IDS_SIPWIZ_GENERAL_TITLE = 6;
inline constexpr int IDS_SIPWIZ_GENERAL_SUBTITLE = 7;
inline constexpr int IDS_SIPWIZ_LINES_TITLE = 9;
inline constexpr int IDS_SIPWIZ_LINES_SUBTITLE = 10;
inline constexpr int IDS_SIPWIZ_NO_TEMPLATE = 15;
inline constexpr int IDS_SIPWIZ_CAPTION = 32;
inline constexpr int IDD_SIPWIZ_GENERAL = 2;
inline constexpr int IDD_SIPWIZ_WELCOME = 3;
inline constexpr int IDD_SIPWIZ_LINES = 4;
inline constexpr int IDD_SIPWIZ_TYPE = 5;
inline constexpr int IDD_SIPWIZ_TEMPLATE = 6;
inline constexpr int IDD_SIPWIZ_COMPLETION = 7;
inline constexpr int IDB_SIPWIZ_WATERMARK = 120;
inline constexpr int IDB_SIPWIZ_HEADER = 121;
inline constexpr int IDC_SIPWIZ_TITLE = 101;
inline constexpr int IDC_SIPWIZ_TEMPLATES = 113;
inline constexpr int IDC_SIPWIZ_KEYMODULE_TEXT = 114;
inline constexpr int IDC_SIPWIZ_TYPE_TEXT = 116;

// Shows the sheet over `record`; the record the server returned after OK (or after an Apply
// that wrote, when the sheet was cancelled), else nothing.
std::optional<IphwRecord> RunSipPhoneSheet(platform::ui::Handle owner, const IphwRecord& record);

// Runs the wizard of a new SIP telephone, from the system's initial record of a type the user
// picks or, with `from_template`, from a template telephone; the created telephone's record as
// the server returned it, or nothing when the wizard was cancelled.
std::optional<IphwRecord> RunSipPhoneWizard(platform::ui::Handle owner, bool from_template);

}  // namespace frvlan
