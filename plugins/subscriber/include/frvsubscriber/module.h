// The subscriber dialog module frvsubscriber: its class ids, resources and resource ids.
#pragma once

#include "ferovan/dialog_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvsubscriber {

using Ferovan::CLSID_TlnDialog;  // the dialog-class table's

const platform::ui::ModuleResources& module_resources();
// The trace channel "frvsubscriber" the service failures are traced on.
platform::TraceChannel trace_channel();

// Strings.
inline constexpr int IDS_SUBSCRIBER = 122;           // the sheet's title
inline constexpr int IDS_ERROR = 211;
inline constexpr int IDS_VTEL_NOTE_ONE = 214;
inline constexpr int IDS_VTEL_NOTE_MANY = 215;
inline constexpr int IDS_VTEL_IMPOSSIBLE = 216;
inline constexpr int IDS_LOAD_KEYS = 223;
inline constexpr int IDS_LOAD_KEYS_LINE = 224;
inline constexpr int IDS_LOAD_SETTINGS = 225;
inline constexpr int IDS_LOAD_SETTINGS_LINE = 226;
inline constexpr int IDS_LOAD_RIGHTS = 227;
inline constexpr int IDS_LOAD_RIGHTS_LINE = 228;
inline constexpr int IDS_LOAD_TERMINALS = 229;
inline constexpr int IDS_LOAD_TERMINALS_LINE = 230;
inline constexpr int IDS_ZWRNR_ERROR_CAPTION = 235;
inline constexpr int IDS_LOAD_ZWRNR = 262;
inline constexpr int IDS_LOAD_ZWRNR_LINE = 263;
inline constexpr int IDS_ZWRNR_TOO_MANY = 265;
inline constexpr int IDS_WITHOUT_DISPLAY = 268;
inline constexpr int IDS_WITH_DISPLAY = 328;
inline constexpr int IDS_KEYS_NOT_WRITTEN = 400;     // a key list that cannot be written as it is
inline constexpr int IDS_SECOND_NUMBER_REFUSED = 403;  // a second number the service refused
inline constexpr int IDS_VTEL_NOT_LOADED = 401;      // the attendant data could not be read

// The attendant-terminal page (dialog 303) and its controls.
inline constexpr int IDD_VTEL = 303;
inline constexpr int IDC_VTEL_NOTE = 250;
inline constexpr int IDC_VTEL_IS = 285;
inline constexpr int IDC_VTEL_GROUPED = 286;
inline constexpr int IDC_VTEL_STANDBY = 287;
inline constexpr int IDC_VTEL_IN_GROUP = 288;
inline constexpr int IDC_VTEL_ICON = 290;
inline constexpr int IDC_VTEL_NUMBERS = 291;
inline constexpr int IDC_VTEL_CLOSE = 292;
inline constexpr int IDC_VTEL_OPEN = 293;
inline constexpr int IDC_VTEL_GROUP1 = 299;  // .. 302 for groups 2 to 4
inline constexpr int IDI_ONE_SUBSCRIBER = 210;
inline constexpr int IDI_SUBSCRIBERS = 211;

}  // namespace frvsubscriber
