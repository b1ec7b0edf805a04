// The PIN-code plug-in frvaccesscodes: resource ids, the module's resources and its trace
// channel, shared by the PIN-code folders, their pages and the record helpers.
#pragma once

#include "frvaccesscodes_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvaccesscodes {

// Strings.
inline constexpr int IDS_NAME = 102;
inline constexpr int IDS_DESCRIPTION = 103;
inline constexpr int IDS_COL_LABEL = 104;
inline constexpr int IDS_COL_SETTING = 105;
// Title for the central settings sheet when it is opened from the root folder's background; opened
// from a row, the sheet gets IDS_CENTRAL_SHEET instead.
inline constexpr int IDS_ROOT_SHEET = 106;
inline constexpr int IDS_INVALID_NUMBER = 150;
inline constexpr int IDS_NUMBER_WRONG = 151;
inline constexpr int IDS_NUMBER_TAKEN = 152;  // "%1!s!" the number
inline constexpr int IDS_NUMBER_MISSING = 153;
inline constexpr int IDS_PAR_COL_TYPE = 154;
inline constexpr int IDS_PAR_COL_DIGITS = 155;
inline constexpr int IDS_PAR_COL_MONITORING = 156;
inline constexpr int IDS_PAR_COL_PROCESSING = 159;
inline constexpr int IDS_PAR_COL_HIDDEN = 160;
// Shown for a flag that is set; a flag that is clear gives an empty cell, so there is no matching
// string for "no".
inline constexpr int IDS_YES = 161;
// The pair 162 and 163 serves the processing column of the parameters folder. The list of
// individual PIN codes has its own pair, IDS_INTERNAL and IDS_EXTERNAL, so a change of wording has
// to be made in both.
inline constexpr int IDS_PAR_INTERNAL = 162;
inline constexpr int IDS_PAR_EXTERNAL = 163;
inline constexpr int IDS_PAR_COL_DISCONNECT = 164;
inline constexpr int IDS_INVALID_LINE = 166;
inline constexpr int IDS_NO_LINE = 167;
inline constexpr int IDS_PARAMETERS = 168;
inline constexpr int IDS_APP_NUMBER = 170;
inline constexpr int IDS_POST_CHARGING = 171;
// The root row for post-charging shows this text when verbin2minuten is set in the PIN parameters,
// and the next one when it is zero.
inline constexpr int IDS_POST_POSSIBLE = 172;
inline constexpr int IDS_POST_NOT_POSSIBLE = 173;
// Base of a run: KindName adds the row index 0 to 2, so index 2 loads 179. The three ids have to
// stay consecutive and in this order.
inline constexpr int IDS_PERSONAL_PIN = 177;  // 178 project, 179 patient
inline constexpr int IDS_PARAMETER_OF = 180;  // "%1!s!" the kind
// Base of a second run: AccountName adds the result of KindOfType, so kind 1 loads 182. Moving one
// id alone would put the wrong name beside an account.
inline constexpr int IDS_PERSONAL_ACCOUNT = 181;  // 182 project, 183 patient
inline constexpr int IDS_ACCOUNT_OF = 184;        // "%1!s!" the account
inline constexpr int IDS_LINE_INVALID = 185;      // "%1!s!" the line code
// The account folder's column table spells out 212 to 222 as plain numbers, so renumbering these
// strings means changing that table too.
inline constexpr int IDS_KTO_COL_FIRST = 212;     // 212 to 222, the account columns
inline constexpr int IDS_ACCOUNTS = 224;
inline constexpr int IDS_CENTRAL_SHEET = 229;
inline constexpr int IDS_COL_PIN = 230;
inline constexpr int IDS_COL_TYPE = 231;
inline constexpr int IDS_COL_ACCOUNT = 232;
inline constexpr int IDS_COL_PROCESSING = 233;
inline constexpr int IDS_COL_LINK = 234;
inline constexpr int IDS_COL_LINKED = 235;
inline constexpr int IDS_COL_LIMIT = 236;
inline constexpr int IDS_INTERNAL = 237;
inline constexpr int IDS_EXTERNAL = 238;
// Replaces the amount in the limit column when a code's limite is not below kLimitBound.
inline constexpr int IDS_NO_LIMIT = 239;
inline constexpr int IDS_NEW_PIN = 240;
inline constexpr int IDS_INVALID_PIN = 241;
inline constexpr int IDS_ENTER_PIN = 242;
inline constexpr int IDS_INVALID_LINK = 243;
inline constexpr int IDS_ENTER_LINK = 244;
inline constexpr int IDS_PIN_SHEET = 245;
inline constexpr int IDS_PIN_SHEET_OF = 246;  // "%1!s!" the PIN
inline constexpr int IDS_CONFIRM_DELETE = 247;
inline constexpr int IDS_DELETE_ONE = 248;    // "%1!s!" the PIN
inline constexpr int IDS_DELETE_MANY = 249;   // "%1!d!" the count
inline constexpr int IDS_INDIVIDUAL = 250;
inline constexpr int IDS_LINK_WRONG = 251;    // "%1!s!" the number
inline constexpr int IDS_PIN_LENGTH = 252;    // "%1!d!" the digits
inline constexpr int IDS_DIGITS = 253;        // "%1!d!" the digits

// Menus and their commands (base 0x8000).
inline constexpr int IDM_SUBFOLDER = 204;
// Menu, icon and dialog ids are looked up by resource type, so a number may occur once in each:
// 209 is both IDM_KTO_ROW and IDI_ACCOUNTS.
inline constexpr int IDM_PAR_ROW = 206;
inline constexpr int IDM_PIN_ROWS = 207;
inline constexpr int IDM_PIN_FOLDER = 208;
inline constexpr int IDM_KTO_ROW = 209;
inline constexpr int IDM_ROOT = 210;
// One command for two folders: the parameter rows and the account rows both open their property
// sheet with it, each through its own OnMenuCommand.
inline constexpr unsigned ID_SUB_PROPERTIES = 32772;
inline constexpr unsigned ID_ROOT_PROPERTIES = 32773;
// This command and ID_OPEN are handed to the shared row-folder code through PinTraits; the root
// folder's own OnMenuCommand refuses both.
inline constexpr unsigned ID_EXPLORE = 32774;
inline constexpr unsigned ID_OPEN = 32775;
inline constexpr unsigned ID_PIN_PROPERTIES = 32776;
inline constexpr unsigned ID_PIN_DELETE = 32777;
// The one command that the individual PIN-code folder accepts from its background menu, since it
// needs no selected row.
inline constexpr unsigned ID_PIN_NEW = 32778;

// Icons.
inline constexpr int IDI_ROOT = 187;
inline constexpr int IDI_ROOT_OPEN = 190;
// Closed icon of the first root row. It also stands first in the root's icon table, where the
// position has to equal the row's image number 0.
inline constexpr int IDI_PARAMETERS = 263;
inline constexpr int IDI_PARAMETERS_OPEN = 193;
inline constexpr int IDI_ACCOUNTS = 209;
inline constexpr int IDI_ACCOUNTS_OPEN = 210;
inline constexpr int IDI_INDIVIDUAL = 196;
inline constexpr int IDI_INDIVIDUAL_OPEN = 198;
// The row icons 207, 259 and 262 are each the single entry of their folder's icon table, so every
// row there uses image 0.
inline constexpr int IDI_PARAMETER_ROW = 207;
inline constexpr int IDI_ACCOUNT_ROW = 259;
inline constexpr int IDI_PIN_ROW = 262;

// Dialog templates.
inline constexpr int IDD_CENTRAL = 201;
inline constexpr int IDD_PARAMETERS = 202;
inline constexpr int IDD_ACCOUNT = 225;
inline constexpr int IDD_PIN = 226;

// Controls of the central settings page 201.
inline constexpr int IDC_APP_ICON = 273;
inline constexpr int IDC_APP_LBL_LABEL = 227;
inline constexpr int IDC_APP_NUMBER = 195;
inline constexpr int IDC_APP_LABEL = 247;
inline constexpr int IDC_APP_LBL_TENANT = 246;
inline constexpr int IDC_APP_TENANT = 239;
inline constexpr int IDC_APP_EXTERNAL = 238;
inline constexpr int IDC_APP_INTERNAL = 237;
inline constexpr int IDC_APP_LBL_LINE = 172;
inline constexpr int IDC_APP_LINE_CODE = 173;
inline constexpr int IDC_APP_LINE_TYPE = 271;
inline constexpr int IDC_APP_POST = 188;

// Controls of the PIN parameters page 202.
inline constexpr int IDC_PAR_ICON = 280;
inline constexpr int IDC_PAR_TITLE = 279;
inline constexpr int IDC_PAR_DIGITS = 260;
inline constexpr int IDC_PAR_PROCESSING = 257;
inline constexpr int IDC_PAR_MONITORING = 191;
inline constexpr int IDC_PAR_HIDDEN = 194;
// Control ids have to be unique only within one dialog: 195 is this box on page 202 and the number
// field on page 201. Code must look a control up in the window of its own page.
inline constexpr int IDC_PAR_DISCONNECT = 195;

// Controls of the account page 225.
inline constexpr int IDC_KTO_ICON = 276;
inline constexpr int IDC_KTO_TITLE = 275;
inline constexpr int IDC_KTO_COST_CENTRE = 231;
inline constexpr int IDC_KTO_CURVE = 234;
inline constexpr int IDC_KTO_FORMAT = 235;
inline constexpr int IDC_KTO_LANGUAGE = 237;
inline constexpr int IDC_KTO_TALKTIME = 239;
inline constexpr int IDC_KTO_OUTGOING = 240;
inline constexpr int IDC_KTO_INCOMING = 241;
inline constexpr int IDC_KTO_BELOW_MINIMUM = 242;
inline constexpr int IDC_KTO_OFFICIAL = 243;
inline constexpr int IDC_KTO_PRIVATE = 247;
inline constexpr int IDC_KTO_STANDARD = 211;

// Controls of the individual PIN-code page 226.
inline constexpr int IDC_PIN_ICON = 280;
inline constexpr int IDC_PIN_TYPE = 262;
inline constexpr int IDC_PIN_NUMBER = 261;
inline constexpr int IDC_PIN_DIGITS = 256;
inline constexpr int IDC_PIN_ACCOUNT = 263;
inline constexpr int IDC_PIN_PROCESSING = 264;
inline constexpr int IDC_PIN_LINK = 265;
inline constexpr int IDC_PIN_LINKED = 266;
inline constexpr int IDC_PIN_OWNER = 267;
inline constexpr int IDC_PIN_OWNER_TYPE = 268;
inline constexpr int IDC_PIN_HAS_LIMIT = 269;
inline constexpr int IDC_PIN_LIMIT = 270;
inline constexpr int IDC_PIN_CURRENCY = 257;

// The module's resources (strings, menus, icons, dialogs in en, de and fr).
const platform::ui::ModuleResources& module_resources();

// The trace channel "frvaccesscodes" every part of the module writes to.
platform::TraceChannel trace_channel();

}  // namespace frvaccesscodes
