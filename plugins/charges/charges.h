// The call-charge plug-in frvcharges: resource ids, the module's resources and its trace channel,
// shared by the charge folders, their pages and the charge-data holder.
#pragma once

#include "frvcharges_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvcharges {

// Strings.
inline constexpr int IDS_NAME = 101;
inline constexpr int IDS_DESCRIPTION = 102;
inline constexpr int IDS_COL_LABEL = 104;
inline constexpr int IDS_COL_SETTING = 105;
inline constexpr int IDS_TYPE_OF_RECORDING = 106;
inline constexpr int IDS_CURRENCY_PRINTER = 108;
inline constexpr int IDS_DECIMAL_PLACES = 109;
inline constexpr int IDS_AMOUNT_PER_PULSE = 110;
inline constexpr int IDS_PER_PULSE = 111;
inline constexpr int IDS_CURRENCY_TERMINAL = 115;
inline constexpr int IDS_ACCURACY = 116;
inline constexpr int IDS_ROUNDING = 117;
inline constexpr int IDS_TAB_GENERAL = 181;
inline constexpr int IDS_TAB_PULSES = 183;
inline constexpr int IDS_ZEN_COL_LABEL = 274;
inline constexpr int IDS_ZEN_COL_SETTING = 276;
inline constexpr int IDS_PRINT_OUT_AS_OF = 286;
inline constexpr int IDS_PULSES = 290;
inline constexpr int IDS_MARKING_AS_OF = 294;
inline constexpr int IDS_SUPPRESS_RINGING = 296;
inline constexpr int IDS_YES = 298;
inline constexpr int IDS_NO = 300;
inline constexpr int IDS_TIME_OUTGOING = 301;
inline constexpr int IDS_TIME_INCOMING = 303;
inline constexpr int IDS_SECONDS = 304;
inline constexpr int IDS_LANGUAGE = 306;
inline constexpr int IDS_TITLE_LINE = 307;
inline constexpr int IDS_NO_FORM_FEED = 308;
inline constexpr int IDS_PAGE_LENGTH = 311;
inline constexpr int IDS_LINES = 312;
// The units above for a count of one.
inline constexpr int IDS_PULSE = 480;
inline constexpr int IDS_SECOND = 481;
inline constexpr int IDS_LINE = 482;
inline constexpr int IDS_SUM_FORMAT = 313;
inline constexpr int IDS_MONTHLY_FORMAT = 314;
inline constexpr int IDS_DELETE_TOGETHER = 315;
inline constexpr int IDS_V24_ALARM = 318;
inline constexpr int IDS_RECORDING_SHEET = 319;
inline constexpr int IDS_ACCOUNTS = 397;
inline constexpr int IDS_OUTPUT_INTERFACES = 414;
inline constexpr int IDS_WARNING = 427;
inline constexpr int IDS_DATA_LOSS = 429;
inline constexpr int IDS_BASE_AMOUNT = 431;
inline constexpr int IDS_TERMINAL_FOLDER = 459;
inline constexpr int IDS_EXTRA_CURVE_0 = 460;
inline constexpr int IDS_EG_COL_LABEL = 461;
inline constexpr int IDS_EG_COL_SETTING = 462;
inline constexpr int IDS_CHARGE_CALL_AS_OF = 463;
inline constexpr int IDS_CURVE_DOES_NOT_FIT = 470;  // "%1!u!" the increase, "%2!u!" the curve
inline constexpr int IDS_ENTER_AMOUNT = 471;
inline constexpr int IDS_ENTER_INTEGER = 472;
inline constexpr int IDS_GENERAL_SHEET = 32777;
inline constexpr int IDS_CURVES = 32783;

// Menus and their commands (base 0x8000).
inline constexpr int IDM_GENERAL = 116;
inline constexpr int IDM_SUBFOLDER = 434;
inline constexpr int IDM_RECORDING = 305;
inline constexpr int IDM_TERMINAL_ROWS = 515;
inline constexpr int IDM_TERMINAL_FOLDERS = 514;
inline constexpr int IDM_CENTRAL_FOLDERS = 430;
inline constexpr unsigned ID_GENERAL_PROPERTIES = 32768;
inline constexpr unsigned ID_RECORDING_PROPERTIES = 32789;
inline constexpr unsigned ID_EXPLORE = 32793;
inline constexpr unsigned ID_OPEN = 32794;
inline constexpr unsigned ID_TERMINAL_PROPERTIES = 32807;

// Icons.
inline constexpr int IDI_ROOT = 201;
inline constexpr int IDI_ROOT_OPEN = 202;
inline constexpr int IDI_TERMINAL = 213;
inline constexpr int IDI_TERMINAL_OPEN = 206;
inline constexpr int IDI_CENTRAL = 323;
inline constexpr int IDI_CENTRAL_OPEN = 337;
inline constexpr int IDI_CURVES = 228;
inline constexpr int IDI_CURVES_OPEN = 231;
inline constexpr int IDI_ACCOUNTS = 241;
inline constexpr int IDI_ACCOUNTS_OPEN = 248;
inline constexpr int IDI_OUTPUTS = 252;
inline constexpr int IDI_OUTPUTS_OPEN = 255;

// Dialog templates.
inline constexpr int IDD_GENERAL = 208;
inline constexpr int IDD_TERMINAL = 508;
inline constexpr int IDD_CHARGE_CALL = 507;
inline constexpr int IDD_FORMAT = 333;
inline constexpr int IDD_CENTRAL = 327;
inline constexpr int IDD_DATA_LOSS = 429;

// Controls of the general page 208.
inline constexpr int IDC_GEN_ICON = 127;
inline constexpr int IDC_TYPE_NONE = 203;
inline constexpr int IDC_TYPE_TERMINAL = 204;
inline constexpr int IDC_TYPE_PRINTER = 209;
inline constexpr int IDC_TYPE_RECORDING = 205;
inline constexpr int IDC_TABS = 269;
inline constexpr int IDC_TERMINAL_CURRENCY = 517;
inline constexpr int IDC_PRINTER_CURRENCY = 236;
inline constexpr int IDC_SECOND_CURRENCY = 238;
inline constexpr int IDC_DECIMAL_PLACES = 243;
inline constexpr int IDC_PRECISION = 392;
inline constexpr int IDC_SECOND_LABEL = 222;
inline constexpr int IDC_AMOUNT = 246;
inline constexpr int IDC_UNIT = 221;
inline constexpr int IDC_TABLE_FIXED = 230;
inline constexpr int IDC_STANDARD = 258;
inline constexpr int IDC_LBL_TERMINAL_CURRENCY = 216;
inline constexpr int IDC_LBL_PRINTER_CURRENCY = 213;
inline constexpr int IDC_LBL_SECOND_CURRENCY = 217;
inline constexpr int IDC_LBL_DECIMAL_PLACES = 215;
inline constexpr int IDC_LBL_PRECISION = 219;
inline constexpr int IDC_LBL_AMOUNT = 218;

// Controls of the terminal page 508 and the charge-call page 507.
inline constexpr int IDC_EG_ICON = 127;
inline constexpr int IDC_BASE_AMOUNT = 267;
inline constexpr int IDC_BASE_CURRENCY = 223;
inline constexpr int IDC_EXTRA_CURVE = 513;
inline constexpr int IDC_CLIP_FEATURE = 509;
inline constexpr int IDC_RUECK_ICON = 524;
inline constexpr int IDC_THRESHOLD = 510;
inline constexpr int IDC_THRESHOLD_CURRENCY = 222;
inline constexpr int IDC_CALL_FEATURE = 511;

// Controls of the format page 333 and the central page 327.
inline constexpr int IDC_HEADER_ICON = 526;
inline constexpr int IDC_FMT_LANGUAGE = 379;
inline constexpr int IDC_FMT_LINE1 = 384;
inline constexpr int IDC_FMT_LINE2 = 343;
inline constexpr int IDC_FMT_LINE3 = 347;
inline constexpr int IDC_FMT_FORM_FEED = 394;
inline constexpr int IDC_FMT_PAGE_SIZE = 386;
inline constexpr int IDC_FMT_SUM = 389;
inline constexpr int IDC_FMT_MONTHLY = 391;
inline constexpr int IDC_FMT_TOGETHER = 392;
inline constexpr int IDC_ZEN_PRINT = 335;
inline constexpr int IDC_ZEN_MARK = 339;
inline constexpr int IDC_ZEN_SUPPRESS = 349;
inline constexpr int IDC_ZEN_ROUNDING = 518;
inline constexpr int IDC_ZEN_LBL_ROUNDING = 332;
inline constexpr int IDC_ZEN_OUTGOING = 353;
inline constexpr int IDC_ZEN_INCOMING = 359;
inline constexpr int IDC_ZEN_DISRUPTED = 372;
inline constexpr int IDC_ZEN_ALARM = 374;

// The module's resources (strings, menus, icons, dialogs in en, de and fr).
const platform::ui::ModuleResources& module_resources();

// The trace channel "frvcharges" every part of the module writes to.
platform::TraceChannel trace_channel();

}  // namespace frvcharges
