// The wake-up plug-in frvwakeup: resource ids, the module's resources and its trace channel,
// shared by the wake-up folders, the settings sheet, the interface sheet and the data-file page.
#pragma once

#include "frvwakeup_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvwakeup {

// Strings.
inline constexpr int IDS_NAME = 102;
inline constexpr int IDS_DESCRIPTION = 103;
inline constexpr int IDS_COL_DESIGNATION = 104;
inline constexpr int IDS_COL_SETTING = 105;
inline constexpr int IDS_SHEET = 106;
inline constexpr int IDS_IF_COL_NO = 142;
inline constexpr int IDS_IF_COL_INTERFACE = 143;
inline constexpr int IDS_IF_COL_OUTPUT = 144;
inline constexpr int IDS_IF_COL_STATUS = 150;
inline constexpr int IDS_NEW_INTERFACE = 151;
inline constexpr int IDS_INTERFACE_NO = 152;  // "%1!d!" the number
inline constexpr int IDS_DELETE_CAPTION = 153;
inline constexpr int IDS_DELETE_QUESTION = 154;  // "%1!s!" the interface
inline constexpr int IDS_OUTPUT_INTERFACES = 155;
inline constexpr int IDS_REDIAL_ATTEMPTS = 158;
inline constexpr int IDS_REDIAL_PAUSE = 159;
inline constexpr int IDS_ALARM_TERMINAL = 160;
inline constexpr int IDS_MINUTES = 161;
inline constexpr int IDS_SECONDS = 165;
inline constexpr int IDS_CONNECTION_DURATION = 166;
inline constexpr int IDS_QYD_TYPE = 167;
inline constexpr int IDS_726_TYPE = 168;
inline constexpr int IDS_MODULE = 169;         // "%1!d! / %2!d!"
inline constexpr int IDS_MODULE_MASTER = 170;  // "%1!d! / %2!d! (Control)"
inline constexpr int IDS_IF_COL_CHARS = 192;
inline constexpr int IDS_IF_COL_LINES = 193;
inline constexpr int IDS_CALL_DURATION = 194;
inline constexpr int IDS_MUSIC_FILE = 195;
inline constexpr int IDS_ANNOUNCEMENT_FILE = 196;
inline constexpr int IDS_FIRST_ANNOUNCEMENT = 197;
inline constexpr int IDS_ANNOUNCEMENT_INTERVAL = 198;
inline constexpr int IDS_TIME_ANNOUNCEMENT = 200;
inline constexpr int IDS_FIRST_LANGUAGE = 203;
inline constexpr int IDS_SECOND_LANGUAGE = 204;
inline constexpr int IDS_APP_WAKEUP = 291;
inline constexpr int IDS_APP_IVM = 292;
inline constexpr int IDS_RANGE = 300;  // "%1!d!" and "%2!d!" the bounds
inline constexpr int IDS_TERMINAL_UNUSABLE = 32779;  // "%1" the number
inline constexpr int IDS_INCORRECT_TERMINAL = 32781;
inline constexpr int IDS_NO_ALARM_TERMINAL = 32783;  // "%1" the number
inline constexpr int IDS_ASSIGNED_CAPTION = 32784;
inline constexpr int IDS_ASSIGNED_AS_COMPUTER = 32785;
inline constexpr int IDS_MAXIMUM_CAPTION = 32786;
inline constexpr int IDS_MAXIMUM = 32787;  // "%1!d!" the maximum
inline constexpr int IDS_NO_MODULE = 32789;
inline constexpr int IDS_NO_MODULE_CAPTION = 32790;

// Menus and their commands (base 0x8000).
inline constexpr int IDM_IF_BACKGROUND = 180;
inline constexpr int IDM_IF_ROWS = 181;
inline constexpr int IDM_SUBFOLDER = 191;
inline constexpr int IDM_SETTINGS = 192;
inline constexpr unsigned ID_IF_NEW = 32772;
inline constexpr unsigned ID_IF_PROPERTIES = 32773;
inline constexpr unsigned ID_IF_DELETE = 32774;
inline constexpr unsigned ID_WECKEN_PROPERTIES = 32776;
inline constexpr unsigned ID_WECKEN_EXPLORE = 32780;
inline constexpr unsigned ID_WECKEN_OPEN = 32782;
inline constexpr unsigned ID_WECKEN_INSTALLFILES = 32788;

// Icons (in this order the module's icon indexes 0 to 7).
inline constexpr int IDI_FOLDER = 166;
inline constexpr int IDI_FOLDER_OPEN = 168;
inline constexpr int IDI_INTERFACES = 171;
inline constexpr int IDI_INTERFACES_OPEN = 173;
inline constexpr int IDI_IF_CREATED = 179;
inline constexpr int IDI_IF_OK = 182;
inline constexpr int IDI_IF_OTHER = 183;
inline constexpr int IDI_DATA_FILE = 216;

// Dialog templates.
inline constexpr int IDD_INTERFACE = 178;
inline constexpr int IDD_ALARM = 185;
inline constexpr int IDD_GENERAL = 186;
inline constexpr int IDD_ANNOUNCEMENT = 187;
inline constexpr int IDD_DATA_FILE = 203;

// Controls shared by the pages.
inline constexpr int IDC_HEADER_ICON = 300;
inline constexpr int IDC_HEADER_TEXT = 232;
inline constexpr int IDC_DEFAULT = 186;

// General page 186.
inline constexpr int IDC_REDIAL = 170;
inline constexpr int IDC_PAUSE = 172;
inline constexpr int IDC_CALL_DURATION = 173;
inline constexpr int IDC_CONNECTION_DURATION = 174;
inline constexpr int IDC_MUSIC = 184;
inline constexpr int IDC_MUSIC_DIR = 190;
inline constexpr int IDC_LBL_REDIAL = 215;
inline constexpr int IDC_LBL_PAUSE = 216;
inline constexpr int IDC_LBL_MINUTES = 218;
inline constexpr int IDC_LBL_CALL_DURATION = 199;
inline constexpr int IDC_LBL_CALL_SECONDS = 229;
inline constexpr int IDC_LBL_CONNECTION = 201;
inline constexpr int IDC_LBL_CONNECTION_SECONDS = 202;
inline constexpr int IDC_LBL_MUSIC = 217;
inline constexpr int IDC_LBL_MUSIC_DIR = 188;

// Alarm-terminal page 185.
inline constexpr int IDC_ALARM_NUMBER = 167;
inline constexpr int IDC_ALARM_NAME = 164;
inline constexpr int IDC_ALARM_TYPE = 213;

// Announcement page 187.
inline constexpr int IDC_START_TIMER = 228;
inline constexpr int IDC_REPEAT_TIMER = 230;
inline constexpr int IDC_ANNOUNCE_FILE = 188;
inline constexpr int IDC_CLOCK = 184;
inline constexpr int IDC_LANGUAGE1 = 185;
inline constexpr int IDC_LANGUAGE2 = 187;
inline constexpr int IDC_ANNOUNCE_DIR = 191;

// Interface page 178.
inline constexpr int IDC_IF_TYPE = 200;
inline constexpr int IDC_IF_LBL_FRAME = 203;
inline constexpr int IDC_IF_FRAME = 211;
inline constexpr int IDC_IF_LBL_SLOT = 204;
inline constexpr int IDC_IF_SLOT = 202;
inline constexpr int IDC_IF_LBL_MODULE = 243;
inline constexpr int IDC_IF_MODULE = 182;
inline constexpr int IDC_IF_LBL_NUMBER = 206;
inline constexpr int IDC_IF_NUMBER = 212;
inline constexpr int IDC_IF_LBL_NAME = 208;
inline constexpr int IDC_IF_NAME = 207;
inline constexpr int IDC_IF_MODELS = 293;
inline constexpr int IDC_IF_BAUD = 236;
inline constexpr int IDC_IF_OUTPUT = 201;
inline constexpr int IDC_IF_CHARS = 278;
inline constexpr int IDC_IF_LINES = 267;

// Data-file page 203.
inline constexpr int IDC_QYD_APPLICATION = 251;
inline constexpr int IDC_QYD_LANGUAGE = 248;
inline constexpr int IDC_QYD_DATE = 249;
inline constexpr int IDC_QYD_NOTE = 250;

// The module's resources (strings, menus, icons, dialogs in en, de and fr).
const platform::ui::ModuleResources& module_resources();

// The trace channel "frvwakeup" every part of the module writes to.
platform::TraceChannel trace_channel();

}  // namespace frvwakeup
