// The application plug-in frvprograms: resource ids, the module's resources and its trace
// channel, and what its folders, sheets and dialogs share about the service interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/guards.h"
#include "frvprograms_classes.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvprograms {

// Strings.
inline constexpr int IDS_NAME = 101;
inline constexpr int IDS_DESCRIPTION = 102;
inline constexpr int IDS_COL_APPLICATIONS = 103;
inline constexpr int IDS_COL_APPL_NO = 104;
inline constexpr int IDS_COL_DETAILS = 105;
inline constexpr int IDS_IF_NO = 111;
inline constexpr int IDS_IF_INTERFACE = 143;
inline constexpr int IDS_IF_APPLICATION = 144;
inline constexpr int IDS_IF_APPL_NO = 145;
inline constexpr int IDS_IF_ART = 146;
inline constexpr int IDS_IF_MESSAGE = 147;
inline constexpr int IDS_IF_WAKE_UP = 148;
inline constexpr int IDS_IF_SINGLE = 149;
inline constexpr int IDS_IF_SUM = 150;
inline constexpr int IDS_IF_MONTHLY = 151;
inline constexpr int IDS_IF_STATE = 152;
inline constexpr int IDS_NEW_INTERFACE = 153;
inline constexpr int IDS_INTERFACE_NO = 154;        // "%1!d!" the interface number
inline constexpr int IDS_DELETE_CAPTION = 155;
inline constexpr int IDS_DELETE_CHARGES_WAKE_UP = 156;  // "%1!s!" the interface
inline constexpr int IDS_DELETE_CHARGES = 157;
inline constexpr int IDS_DELETE_WAKE_UP = 158;
inline constexpr int IDS_DELETE_PLAIN = 159;
inline constexpr int IDS_ADAPT_APPLICATION = 162;
inline constexpr int IDS_INTERFACES = 165;
inline constexpr int IDS_MODULE = 169;
inline constexpr int IDS_MODULE_MASTER = 170;
inline constexpr int IDS_COL_CLIENT_NO = 254;
inline constexpr int IDS_COL_NAME = 255;
inline constexpr int IDS_COL_CONNECTION = 256;
inline constexpr int IDS_COL_DESTINATION = 257;
inline constexpr int IDS_COL_DIRECTIONAL = 258;
inline constexpr int IDS_COL_ASSIGNMENT = 259;
inline constexpr int IDS_COL_RETURN_CALL = 260;
inline constexpr int IDS_COL_FILTER = 261;
inline constexpr int IDS_COL_PORT = 262;
inline constexpr int IDS_B_CHANNEL_CLIENT = 294;
inline constexpr int IDS_NUMBER_OF_CLIENTS = 295;
inline constexpr int IDS_IP_CLIENT_PORT = 296;
inline constexpr int IDS_D_CHANNEL_CLIENT = 297;
inline constexpr int IDS_GENERAL_TAB = 400;
inline constexpr int IDS_INPUT_ERROR = 401;
inline constexpr int IDS_PORT_RANGE = 402;           // "%1!d!", "%2!d!" the port range
inline constexpr int IDS_INVALID_NUMBER = 403;
inline constexpr int IDS_NUMBER_WRONG = 404;
inline constexpr int IDS_NUMBER_ASSIGNED = 405;      // "%1!s!" the number
inline constexpr int IDS_MAX_CLIENTS_CAPTION = 406;
inline constexpr int IDS_MAX_CLIENTS = 407;          // "%1!d!" the maximum
inline constexpr int IDS_DELETE_CLIENT_CAPTION = 408;
inline constexpr int IDS_DELETE_CLIENT = 409;
inline constexpr int IDS_MANDATORY = 410;
inline constexpr int IDS_FRAME_RANGE = 411;
inline constexpr int IDS_SLOT_RANGE = 412;
inline constexpr int IDS_NO_APPLICATION = 413;
inline constexpr int IDS_INVALID_LINE = 414;
inline constexpr int IDS_NO_LINE = 415;
inline constexpr int IDS_LINE_WRONG = 416;           // "%1!s!" the line
inline constexpr int IDS_MESSAGE_INVALID = 417;
inline constexpr int IDS_MESSAGE_UNUSABLE = 418;     // "%1" the number
inline constexpr int IDS_ASSIGNED_CAPTION = 419;
inline constexpr int IDS_ASSIGNED_AS_PRINTER = 420;
inline constexpr int IDS_OTHER_APPL_NO = 421;        // "%1" the stored, "%2" the new number
inline constexpr int IDS_OTHER_DESTINATION = 422;    // "%1" the stored, "%2" the new destination
inline constexpr int IDS_MAX_INTERFACES_CAPTION = 423;
inline constexpr int IDS_MAX_INTERFACES = 424;       // "%1!d!" the maximum
inline constexpr int IDS_CONNECTION_KEPT = 425;      // "%1!s!" the connection
inline constexpr int IDS_CONNECTION_LOST = 426;      // "%1!s!" the connection
inline constexpr int IDS_CHOOSE_MODULE = 427;
inline constexpr int IDS_NO_V24_MODULE = 428;
inline constexpr int IDS_MERGED = 429;              // "%1!d!" the interface merged into
inline constexpr int IDS_MERGED_LABEL_KEPT = 430;   // "%1" the typed, "%2" the stored label
inline constexpr int IDS_MERGED_LABEL_TAKEN = 431;  // "%1" the typed label
inline constexpr int IDS_MERGED_CAPTION = 432;

// Menus and their commands (base 0x8000).
inline constexpr int IDM_IF_BACKGROUND = 200;
inline constexpr int IDM_IF_ITEM = 201;
inline constexpr int IDM_INTERFACES_ROW = 202;
inline constexpr int IDM_APPLICATION_ROW = 203;
inline constexpr unsigned ID_OPEN = 32783;
inline constexpr unsigned ID_NEW_INTERFACE = 32790;
inline constexpr unsigned ID_EXPLORE = 32792;
inline constexpr unsigned ID_IF_PROPERTIES = 32794;
inline constexpr unsigned ID_APP_PROPERTIES = 32796;
inline constexpr unsigned ID_IF_DELETE = 32798;

// Icons.
inline constexpr int IDI_FOLDER = 164;
inline constexpr int IDI_FOLDER_OPEN = 166;
inline constexpr int IDI_INTERFACES = 186;
inline constexpr int IDI_INTERFACES_OPEN = 191;
inline constexpr int IDI_TAPI = 189;
inline constexpr int IDI_BASIC = 238;
inline constexpr int IDI_HOTEL = 239;
inline constexpr int IDI_VOICE = 240;
inline constexpr int IDI_DIALLING = 241;
inline constexpr int IDI_STATISTICS = 242;
inline constexpr int IDI_CALL_CENTRE = 247;
inline constexpr int IDI_OTHER = 251;
inline constexpr int IDI_NET_CLIENT = 273;
inline constexpr int IDI_NET_SERVER = 274;
inline constexpr int IDI_IF_COMPUTER = 195;
inline constexpr int IDI_IF_COMPUTER_CREATED = 197;
inline constexpr int IDI_IF_COMPUTER_OTHER = 199;
inline constexpr int IDI_IF_PRINTER = 203;
inline constexpr int IDI_IF_PRINTER_CREATED = 253;
inline constexpr int IDI_IF_PRINTER_OTHER = 205;

// Dialog templates.
inline constexpr int IDD_GENERAL = 169;
inline constexpr int IDD_VOICE = 207;
inline constexpr int IDD_CLIENT = 295;
inline constexpr int IDD_SERVER = 297;
inline constexpr int IDD_SERVER_CONNECTION = 298;
inline constexpr int IDD_FILTER = 296;
inline constexpr int IDD_INTERFACE = 193;

// Controls of the general page 169.
inline constexpr int IDC_GEN_ICON = 281, IDC_GEN_HEADING = 278, IDC_GEN_TYPE = 178;
// Controls of the CI-Voice page 207.
inline constexpr int IDC_VOICE_ICON = 280, IDC_VOICE_KIND = 211;
// Controls of the CI-Net client page 295.
inline constexpr int IDC_CLIENT_ICON = 281, IDC_CLIENT_TYPE = 277, IDC_CLIENT_NUMBER = 273,
                     IDC_CLIENT_NUMBER_LABEL = 275, IDC_CLIENT_PORT = 274, IDC_CLIENT_PORT_LABEL = 276,
                     IDC_DEFAULT_PORT = 258;
// Controls of the CI-Net server page 297.
inline constexpr int IDC_SERVER_ICON = 281, IDC_SERVER_LIST = 278, IDC_SERVER_ADD = 274, IDC_SERVER_EDIT = 275,
                     IDC_SERVER_REMOVE = 276;
// Controls of the client connection dialog 298.
inline constexpr int IDC_CON_NAME = 264, IDC_CON_TYPE = 272, IDC_CON_NUMBER = 265, IDC_CON_IP = 263,
                     IDC_CON_PORT = 262, IDC_CON_PORT_LABEL = 271, IDC_CON_DEFAULT = 258, IDC_CON_PASSWORD = 266,
                     IDC_CON_INTERN = 267, IDC_CON_EXTERN_OUT = 268, IDC_CON_EXTERN_IN = 269, IDC_CON_FILTER = 270,
                     IDC_CON_FILTER_BUTTON = 32816;
// Controls of the filter dialog 296: the five categories, the text and the sixteen bit fields.
inline constexpr int IDC_FILTER_FIRST_CATEGORY = 279, IDC_FILTER_TEXT = 284;
inline constexpr int kFilterFields[16] = {285, 286, 287, 291, 288, 289, 290, 292,
                                          293, 294, 295, 296, 297, 298, 299, 300};
// Controls of the interface page 193.
inline constexpr int IDC_IF_ICON = 1030, IDC_IF_TYP = 224, IDC_IF_FRAME = 225, IDC_IF_FRAME_LABEL = 249,
                     IDC_IF_SLOT = 226, IDC_IF_SLOT_LABEL = 244, IDC_IF_MODULE = 182, IDC_IF_MODULE_LABEL = 243,
                     IDC_IF_IP = 248, IDC_IF_IP_LABEL = 250, IDC_IF_PORT = 238, IDC_IF_PORT_LABEL = 245,
                     IDC_IF_BAUD = 236, IDC_IF_BAUD_LABEL = 234, IDC_IF_APPS = 218, IDC_IF_APPNR = 235,
                     IDC_IF_APPNAME = 247, IDC_IF_APPNAME_LABEL = 227, IDC_IF_LINE_LABEL = 242,
                     IDC_IF_EXTERNAL = 239, IDC_IF_INTERNAL = 240, IDC_IF_LINE_EDIT = 241, IDC_IF_LINE_LIST = 211,
                     IDC_IF_TENANT = 237, IDC_IF_TENANT_LABEL = 246, IDC_IF_MESSAGE = 230,
                     IDC_IF_MESSAGE_NAME = 231, IDC_IF_MESSAGE_TYPE = 232, IDC_IF_LABEL = 285,
                     IDC_IF_LABEL_LABEL = 284;

// The module's resources (strings, menus, icons, dialogs in en, de and fr).
const platform::ui::ModuleResources& module_resources();
platform::ui::ResourceRef own();
std::string load(int id);

// The trace channel "frvprograms" every part of the module writes to.
platform::TraceChannel trace_channel();

// The text a converter of the form f(buffer, size, value) writes.
template <class F, class V>
std::string TextOf(F f, V value) {
  char buffer[256] = {};
  f(buffer, sizeof buffer, value);
  return buffer;
}

std::string Printf(const char* format, auto... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// A resource string with message-format inserts.
template <class... Inserts>
std::string Format(int id, const Inserts&... inserts);

// A fixed character field up to its first zero, at most its size.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::string(field, n);
}
// Copies `text` into a fixed field, cut to its size and padded with zeros.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  for (size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : '\0';
}

// The number of interfaces of the current system (0xFFFFFFFF while nobody counted them), shared
// by the application folder, the interface folder and the interface sheet.
extern uint32_t g_interface_count;
inline constexpr uint32_t kUncounted = 0xFFFFFFFF;
// The system's limit on the number of interfaces (0 while it was not read), kept once read.
extern uint32_t g_interface_limit;

}  // namespace frvprograms

#include "ferovan/folder_icons.h"

namespace frvprograms {
template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  char buffer[1024];
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}
}  // namespace frvprograms
