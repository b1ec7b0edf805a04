// The macro plug-in frvmacros: resource ids, the module's resources and its trace channel,
// shared by the macro folder, its sheet and the step dialogs.
#pragma once

#include <string>

#include "ferovan/folder_icons.h"
#include "frvmacros_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvmacros {

// Strings.
inline constexpr int IDS_NAME = 102;
inline constexpr int IDS_DESCRIPTION = 103;
inline constexpr int IDS_COL_NUMBER = 104;  // 104 to 108: the column titles
inline constexpr int IDS_COL_DISPLAY = 105;
inline constexpr int IDS_COL_FUNCTION = 106;
inline constexpr int IDS_COL_CODE = 107;
inline constexpr int IDS_COL_EVENT = 108;
inline constexpr int IDS_SHEET = 150;
inline constexpr int IDS_NEW_SHEET = 151;
inline constexpr int IDS_CONFIRM_DELETE = 153;
inline constexpr int IDS_DELETE_ONE = 154;   // "%1!d!" number, "%2!s!" display text
inline constexpr int IDS_DELETE_MANY = 155;  // "%1!d!" count
inline constexpr int IDS_EXISTS_TITLE = 156;
inline constexpr int IDS_EXISTS = 157;       // "%1!d!" number
inline constexpr int IDS_HANGS_UP = 158;
inline constexpr int IDS_OCCUPIED = 159;
inline constexpr int IDS_INPUT_ERROR = 160;
inline constexpr int IDS_FIELD_EMPTY = 161;
inline constexpr int IDS_NO_FUNCTION = 162;
inline constexpr int IDS_TERMINAL_HEADER = 280;  // "%1!s!" display text or number
inline constexpr int IDS_EVENT_HEADER = 281;     // "%1!s!" number
inline constexpr int IDS_FORWARD_CAPTION = 283;  // 283 now, 284 if busy, 285 after time
inline constexpr int IDS_TOO_LONG = 300;         // "%1!d!" characters too many
inline constexpr int IDS_NEGATIVE_FREE = 301;
inline constexpr int IDS_LABEL_LOST = 302;
inline constexpr int IDS_NUMBER_RANGE = 303;     // "%1!d!" and "%2!d!" the bounds

// Menus and their commands (base 0x8000).
inline constexpr int IDM_BACKGROUND = 194;
inline constexpr int IDM_ITEMS = 196;
inline constexpr unsigned ID_EGMAKROS_NEW = 32781;
inline constexpr unsigned ID_EGMAKROS_PROPERTIES = 32782;
inline constexpr unsigned ID_EGMAKROS_DELETE = 32783;

// Icons.
inline constexpr int IDI_FOLDER = 159;
inline constexpr int IDI_FOLDER_OPEN = 160;
inline constexpr int IDI_TERMINAL = 198;
inline constexpr int IDI_EVENT = 212;

// The macro page 189.
inline constexpr int IDD_MACRO = 189;
inline constexpr int IDC_NUMBER = 207;
inline constexpr int IDC_LABEL = 204;
inline constexpr int IDC_LABEL_CAPTION = 201;
inline constexpr int IDC_TERMINAL = 174;
inline constexpr int IDC_EVENT = 176;
inline constexpr int IDC_DISPLAY = 202;
inline constexpr int IDC_EVENT_NUMBER = 211;
inline constexpr int IDC_EVENT_NAME = 219;
inline constexpr int IDC_CODE = 206;
inline constexpr int IDC_WORDS = 205;
inline constexpr int IDC_EVENT_TEXT = 214;
inline constexpr int IDC_FREE = 170;
inline constexpr int IDC_HEADER = 279;
inline constexpr int IDC_HEADER_ICON = 280;
inline constexpr int IDC_STEP_TRUNK = 161;
inline constexpr int IDC_STEP_PROTECTION = 163;
inline constexpr int IDC_STEP_FORWARD = 164;
inline constexpr int IDC_STEP_FORWARD_BUSY = 165;
inline constexpr int IDC_STEP_FORWARD_TIME = 173;
inline constexpr int IDC_STEP_MESSAGE = 166;
inline constexpr int IDC_STEP_MUSIC = 171;
inline constexpr int IDC_STEP_PAGING = 172;
inline constexpr int IDC_STEP_HUNT = 167;
inline constexpr int IDC_STEP_SUM = 168;
inline constexpr int IDC_STEP_TIMER = 169;

// The step dialogs.
inline constexpr int IDD_TRUNK = 165;
inline constexpr int IDD_PROTECTION = 191;
inline constexpr int IDD_FORWARD = 192;
inline constexpr int IDD_MESSAGE = 193;
inline constexpr int IDD_MUSIC = 202;
inline constexpr int IDD_PAGING = 201;
inline constexpr int IDD_HUNT = 195;
inline constexpr int IDD_SUM = 197;
inline constexpr int IDD_TIMER = 199;
inline constexpr int IDC_ANY = 210;          // subscriber "no restriction"
inline constexpr int IDC_SUBSCRIBER = 175;
inline constexpr int IDC_ANY_DESTINATION = 213;
inline constexpr int IDC_DESTINATION = 179;
inline constexpr int IDC_FEATURE_STATE = 177;
inline constexpr int IDC_FEATURE_NAME = 208;
inline constexpr int IDC_PAGING_TEXT = 178;
inline constexpr int IDC_SECONDS = 180;

// The module's resources (strings, menus, icons, dialogs in en, de and fr).
const platform::ui::ModuleResources& module_resources();

// The trace channel "frvmacros" every part of the module writes to.
platform::TraceChannel trace_channel();

// String `id` of the current module with its "%1!d!"-style inserts filled in.
template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

}  // namespace frvmacros
